#include "ui/Unit2.h"

#include <QApplication>
#include <QScreen>

#include "ui/PlatformText.h"
#include "ui/help/HelpCommands.h"
#include "ui_Unit2.h"

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
    , ui(std::make_unique<Ui::TAboutBox>())
{
    ui->setupUi(this);
    // "ＭＳ Ｐゴシック" 12 pixels high, as the main window, at any screen density.
    QFont formFont = font();
    formFont.setPixelSize(12);
    applyFormFont(this, formFont);
    setFixedSize(size());
    // Labels size themselves to their text; one that would run past the panel's frame moves
    // left so that it shows whole.
    const int inside = ui->Panel1->contentsRect().right();
    for (QLabel* label : {ui->ProductName, ui->Version, ui->Copyright, static_cast<QLabel*>(ui->Label2),
                          static_cast<QLabel*>(ui->Label1)}) {
        label->adjustSize();
        if (label->geometry().right() > inside)
            label->move(inside - label->width(), label->y());
    }
    // The program's icon is the application's window icon.
    ui->ProgramIcon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    connect(ui->Label1, &LinkLabel::clicked, this, &TAboutBox::Label1Click);
    connect(ui->Label2, &LinkLabel::clicked, this, &TAboutBox::Label2Click);
    connect(ui->OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::Label1Click()
{
    openHomePage();
}

void TAboutBox::Label2Click()
{
    mailAuthor();
}

void TAboutBox::showEvent(QShowEvent* event)
{
    // Centred on the screen, not on the window that opened it.
    if (QScreen* shown = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(shown->availableGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}
