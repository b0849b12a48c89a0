// The program's message boxes: Enter answers with the default button, which is No or Cancel for
// the questions whose Yes sends to a gateway or throws work away.

#include "app/GuiPrompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace tk880;

namespace {

// Presses Enter in the next message box once it is up (bounded: about two seconds).
void pressEnterInTheNextBox(int triesLeft = 200)
{
    QTimer::singleShot(10, [triesLeft] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            QTest::keyClick(box, Qt::Key_Return);
            return;
        }
        if (triesLeft > 0)
            pressEnterInTheNextBox(triesLeft - 1);
    });
}

}  // namespace

class GuiPrompterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void enterTakesTheDefaultButton()
    {
        GuiPrompter prompter;
        const struct {
            const char* what;
            std::function<bool()> ask;
            bool enterAnswers;
        } cases[] = {
            {"yes/no", [&] { return prompter.askYesNo("q"); }, true},
            {"yes/no, No by default", [&] { return prompter.confirmYesNo("q"); }, false},
            {"ok/cancel", [&] { return prompter.askOkCancel("q"); }, true},
            {"ok/cancel, Cancel by default", [&] { return prompter.confirmOkCancel("q"); }, false},
        };
        for (const auto& c : cases) {
            pressEnterInTheNextBox();
            QVERIFY2(c.ask() == c.enterAnswers, c.what);
        }
    }

    void scriptedQuestionsRecordTheirDefault()
    {
        GuiPrompter prompter;
        prompter.setScripted(true);
        prompter.setNextAnswer(true);
        prompter.setNextAnswer(true);
        QVERIFY(prompter.askYesNo("a"));
        QVERIFY(prompter.confirmOkCancel("b"));
        QCOMPARE(prompter.shown().size(), size_t{2});
        QVERIFY(!prompter.shown()[0].defaultNo);
        QVERIFY(prompter.shown()[1].defaultNo);
        QCOMPARE(prompter.shown()[1].kind, std::string("okcancel"));
    }
};

QTEST_MAIN(GuiPrompterTest)
#include "gui_prompter_test.moc"
