#include "ui/analysis/WindowControls.h"

#include <algorithm>
#include <optional>

#include <QBoxLayout>
#include <QEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

#include "ui/DesktopMemory.h"

namespace {

constexpr int kTypingPauseMs = 300;

// Keeps where its window is when it is hidden (closed, or gone with the main window) for the
// window's next showing, in this start or a later one.
class PlaceKeeper : public QObject
{
public:
    explicit PlaceKeeper(QWidget& window) : QObject(&window), window_(window) { window.installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_ && event->type() == QEvent::Hide && !window_.objectName().isEmpty())
            rememberPosition(window_.objectName(), window_.pos());
        return false;
    }

private:
    QWidget& window_;
};

} // namespace

void addCloseControls(QWidget& window, QBoxLayout& layout)
{
    auto* close = new QPushButton(QStringLiteral("閉じる"));
    close->setObjectName(QStringLiteral("CloseButton"));
    close->setAutoDefault(false);
    QObject::connect(close, &QPushButton::clicked, &window, &QWidget::close);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(close);
    layout.addLayout(row);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, &window, &QWidget::close);
}

void showOver(QWidget& window, const QWidget& owner)
{
    if (!window.property("placedOverOwner").toBool()) {
        window.setProperty("placedOverOwner", true);
        // A window never resized takes the size its layout asks for when first shown: take it now.
        if (!window.testAttribute(Qt::WA_Resized))
            window.adjustSize();
        // Where it was closed last, if a screen still shows that place; else over its owner.
        const std::optional<QPoint> kept = rememberedPosition(window.objectName());
        if (kept && QGuiApplication::screenAt(*kept)) {
            window.move(*kept);
        } else {
            QRect frame(QPoint(), window.size());
            frame.moveCenter(owner.frameGeometry().center());
            if (const QScreen* screen = owner.screen()) {
                const QRect room = screen->availableGeometry();
                frame.moveLeft(std::max(room.left(), std::min(frame.left(), room.right() - frame.width() + 1)));
                frame.moveTop(std::max(room.top(), std::min(frame.top(), room.bottom() - frame.height() + 1)));
            }
            window.move(frame.topLeft());
        }
        new PlaceKeeper(window);
    }
    window.show();
    window.raise();
    window.activateWindow();
}

void actAfterTypingPause(QLineEdit& edit, std::function<void()> act)
{
    auto* pause = new QTimer(&edit);
    pause->setSingleShot(true);
    pause->setInterval(kTypingPauseMs);
    QObject::connect(pause, &QTimer::timeout, &edit, act);
    QObject::connect(&edit, &QLineEdit::textChanged, pause, qOverload<>(&QTimer::start));
    QObject::connect(&edit, &QLineEdit::returnPressed, &edit, [pause, act] {
        pause->stop();
        act();
    });
}
