#include "ui/analysis/WindowControls.h"

#include <algorithm>

#include <QBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QWidget>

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
        QRect frame(QPoint(), window.size());
        frame.moveCenter(owner.frameGeometry().center());
        if (const QScreen* screen = owner.screen()) {
            const QRect room = screen->availableGeometry();
            frame.moveLeft(std::max(room.left(), std::min(frame.left(), room.right() - frame.width() + 1)));
            frame.moveTop(std::max(room.top(), std::min(frame.top(), room.bottom() - frame.height() + 1)));
        }
        window.move(frame.topLeft());
    }
    window.show();
    window.raise();
    window.activateWindow();
}
