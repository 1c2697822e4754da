// The About box: the program's name, version and copyright, a mail link to the author and a
// link to the maker's home page. Its components come from Unit2.ui.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TAboutBox;
}

class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;

public slots:
    // The home-page link: the maker's home page.
    void Label1Click();
    // The author link: a mail to the author.
    void Label2Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TAboutBox> ui;
};
