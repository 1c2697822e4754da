// The About box: its fixed content and size, its links through the desktop, and that it opens
// and closes any number of times with the same content.
#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "tests/common/RecordingShell.h"
#include "tests/common/WindowTestProgram.h"
#include "ui/Unit2.h"
#include "ui/help/LinkLabel.h"
#include "ui/help/MakerLinks.h"

namespace {

// Looks a child up by object name anywhere under box and, when none matches, ends the whole test
// run through qFatal. Every caller can therefore dereference the result without a null check.
// findChild also filters by type, so a child that has the right name but is not a Widget counts as
// missing too.
template <class Widget>
Widget* part(const QWidget& box, const char* name)
{
    auto* widget = box.findChild<Widget*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no component %s", name);
    return widget;
}

} // namespace

class AboutBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void showsTheFixedContent_data();
    void showsTheFixedContent();
    void isAFixedDialogCentredOnTheScreen();
    void everyControlTakesTheFormsFont();
    void linksGoToTheDesktop_data();
    void linksGoToTheDesktop();
    void opensAnyNumberOfTimesWithTheSameContent_data();
    void opensAnyNumberOfTimesWithTheSameContent();
};

// Sets a 32 × 32 dark green application icon once, before any slot builds a box.
// isAFixedDialogCentredOnTheScreen later requires ProgramIcon's pixmap to be non-null.
void AboutBoxTest::initTestCase()
{
    QPixmap icon(32, 32);
    icon.fill(Qt::darkGreen);
    QApplication::setWindowIcon(QIcon(icon));
}

// Each row is one component: its object name, its expected text, its top-left position relative to
// its parent, and its size. For a label, an empty text means the text is not compared.
void AboutBoxTest::showsTheFixedContent_data()
{
    // A size of -1 × -1: the label sizes itself to its text. Label1 may move left from its place
    // so that its text ends inside the panel.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QSize>("size");
    QTest::newRow("Panel1") << "Panel1" << QString() << QPoint(8, 8) << QSize(281, 161);
    QTest::newRow("ProgramIcon") << "ProgramIcon" << QString() << QPoint(40, 8) << QSize(32, 32);
    QTest::newRow("ProductName") << "ProductName"
                                 << "Dizaruvad" << QPoint(88, 16) << QSize(-1, -1);
    QTest::newRow("Version") << "Version"
                             << "Version1.0.4.0" << QPoint(88, 40) << QSize(-1, -1);
    QTest::newRow("Copyright") << "Copyright" << QString() << QPoint(52, 80) << QSize(-1, -1);
    QTest::newRow("Label2") << "Label2" << makerlinks::authorName() << QPoint(148, 80) << QSize(-1, -1);
    QTest::newRow("Label1") << "Label1"
                            << "Zizuvevaのページ" << QPoint(196, 144) << QSize(-1, -1);
    QTest::newRow("OKButton") << "OKButton"
                              << "OK" << QPoint(111, 180) << QSize(75, 25);
}

// Builds a fresh box for each row, so rows never see each other's changes.
void AboutBoxTest::showsTheFixedContent()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QPoint, position);
    QFETCH(QSize, size);

    TAboutBox box;
    QWidget* widget = part<QWidget>(box, name.toLatin1().constData());
    const QWidget* panel = part<QWidget>(box, "Panel1");
    // Compares widget with panel first, so Panel1 never counts as lying inside itself.
    const bool insidePanel = widget != panel && widget->parentWidget() == panel;
    // For Label1 only y is exact; x may be anything up to 196. For example, a wider text that
    // starts the label at x 180 passes, as long as the check below still finds its right edge
    // inside the panel.
    if (name == "Label1") {
        QCOMPARE(widget->y(), position.y());
        QVERIFY(widget->x() <= position.x());
    } else {
        QCOMPARE(widget->pos(), position);
    }
    // QSize(-1, -1) is invalid, so those rows compare against the widget's own sizeHint. Rows with
    // real sizes, such as Panel1's 281 × 161, are compared exactly.
    QCOMPARE(widget->size(), size.isValid() ? size : widget->sizeHint());
    if (auto* label = qobject_cast<QLabel*>(widget); label && !text.isEmpty())
        QCOMPARE(label->text(), text);
    // Button texts are compared even when the expected text is empty.
    if (auto* button = qobject_cast<QPushButton*>(widget))
        QCOMPARE(button->text(), text);
    // Every row except Panel1 and OKButton must be a direct child of the panel. Its right edge
    // must also lie within the panel's contents rectangle, which is what bounds Label1's leftward
    // move.
    if (name != "Panel1" && name != "OKButton") {
        QVERIFY(insidePanel);
        QVERIFY(widget->geometry().right() <= panel->contentsRect().right());
    }
}

void AboutBoxTest::isAFixedDialogCentredOnTheScreen()
{
    TAboutBox box;
    QCOMPARE(box.windowTitle(), QStringLiteral("バージョン情報"));
    QCOMPARE(box.size(), QSize(298, 213));
    // Equal minimum and maximum sizes mean the user cannot resize the box.
    QCOMPARE(box.minimumSize(), box.maximumSize());
    QVERIFY(!(box.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(box.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(part<QPushButton>(box, "OKButton")->isDefault());
    QVERIFY(!part<QLabel>(box, "ProgramIcon")->pixmap().isNull());
    QVERIFY(part<QLabel>(box, "Copyright")->text().startsWith("Copyright"));

    box.show();
    // Centring is checked only after the window is exposed, because frameGeometry depends on the
    // window having been shown.
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QPoint centre = box.screen()->availableGeometry().center();
    // Allows up to 2 pixels of combined x and y offset between the frame's centre and the screen's
    // available centre. For example, offsets of 1 and 1 pass, but 2 and 1 fail.
    QVERIFY((box.frameGeometry().center() - centre).manhattanLength() <= 2);
    box.close();
}

void AboutBoxTest::everyControlTakesTheFormsFont()
{
    // 12 pixels, not 9 points: the two are equal only at 96 dots per inch.
    TAboutBox box;
    QList<QWidget*> widgets = box.findChildren<QWidget*>();
    // Prepends the box itself so the form's own font is checked along with every descendant's.
    widgets.prepend(&box);
    for (const QWidget* widget : widgets) {
        QCOMPARE(widget->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
        // The object name in the failure message identifies which control has the wrong size.
        QVERIFY2(widget->font().pixelSize() == 12, qPrintable(widget->objectName()));
    }
}

void AboutBoxTest::linksGoToTheDesktop_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QUrl>("url");
    QTest::newRow("home page") << "Label1" << QUrl(makerlinks::homePage());
    QTest::newRow("author") << "Label2" << QUrl("mailto:" + makerlinks::authorMail());
}

void AboutBoxTest::linksGoToTheDesktop()
{
    QFETCH(QString, label);
    QFETCH(QUrl, url);

    // scope hands the desktop requests to shell for as long as it lives, so the click's URL can be
    // read from shell.calls.
    RecordingShell shell;
    const ScopedDesktopShell scope(shell);
    TAboutBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    auto* link = part<LinkLabel>(box, label.toLatin1().constData());
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    // Clicks at (3, 3), near the label's top-left corner, which lies inside even a short label.
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(3, 3));
    // Requires exactly one call, so a click that opened the link twice would fail.
    QCOMPARE(shell.calls.size(), 1);
    QCOMPARE(shell.calls[0].url, url);
    QVERIFY(box.isVisible()); // a link leaves the box open
}

void AboutBoxTest::opensAnyNumberOfTimesWithTheSameContent_data()
{
    QTest::addColumn<QString>("closeBy");
    QTest::newRow("OK button") << "ok";
    QTest::newRow("Enter key") << "enter";
    QTest::newRow("title bar close") << "close";
}

void AboutBoxTest::opensAnyNumberOfTimesWithTheSameContent()
{
    QFETCH(QString, closeBy);

    TAboutBox box;
    QStringList firstTexts;
    // Shows the same box object three times; the label texts from the first showing become the
    // reference for the later ones.
    for (int showing = 0; showing < 3; ++showing) {
        // The box is modal: it is answered from the event loop it runs.
        QTimer::singleShot(0, &box, [&box, closeBy] {
            if (closeBy == "ok")
                QTest::mouseClick(box.findChild<QPushButton*>("OKButton"), Qt::LeftButton);
            else if (closeBy == "enter")
                QTest::keyClick(&box, Qt::Key_Return);
            else
                box.close();
        });
        // Blocks until the queued action closes the box, whichever way closeBy selects.
        box.exec();
        QVERIFY(!box.isVisible());

        QStringList texts;
        for (const QLabel* label : box.findChildren<QLabel*>())
            texts.append(label->objectName() + '=' + label->text());
        // The first pass stores its texts and then compares them with themselves, which always
        // passes.
        if (showing == 0)
            firstTexts = texts;
        QCOMPARE(texts, firstTexts);
    }
}

WINDOW_TEST_MAIN(AboutBoxTest)
#include "AboutBoxTest.moc"
