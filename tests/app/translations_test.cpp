// The framework's own texts turn Chinese once its translations are installed; the program's own
// texts, and everything when the translation file is missing, stay as they were.

#include "app/CDSave.h"
#include "app/CDlgSelectDevice.h"
#include "app/FrameworkTranslations.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

using namespace tk880;

namespace {

using ButtonTexts = std::map<QMessageBox::StandardButton, QString>;

// Each call builds a fresh box that is never shown, so the texts come from the translators
// installed at that moment; results taken before and after an installation can be compared.
ButtonTexts standardButtonTexts()
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("q"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    ButtonTexts texts;
    for (QMessageBox::StandardButton b :
         {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok, QMessageBox::Cancel})
        texts[b] = box.button(b)->text();
    return texts;
}

QStringList lineEditMenuTexts()
{
    QLineEdit edit(QStringLiteral("abc"));
    // The caller owns the returned menu. Being declared after edit, it is destroyed before it, so
    // the line edit never deletes it a second time.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    // Cutting at the tab drops the shortcut: "Select All\tCtrl+A" becomes "Select All". Mnemonic
    // marks stay, which is why "复制(&C)" is expected below.
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text().section(QLatin1Char('\t'), 0, 0);
    return texts;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and nothing here removes an
// installed translator again. A test that needs the English texts therefore has to stand before
// frameworkTextsReadChinese().
class TranslationsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs first, while no translator is installed.
    void missingFileChangesNothing()
    {
        const ButtonTexts before = standardButtonTexts();
        // Pins the English starting point; without it, the comparison below would also hold if the
        // texts had been Chinese all along.
        QCOMPARE(before.at(QMessageBox::Ok), QStringLiteral("OK"));
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        QVERIFY(!installFrameworkTranslations(*qApp, empty.path()));
        QVERIFY(standardButtonTexts() == before);
        QVERIFY(lineEditMenuTexts().contains(QStringLiteral("Select All")));
    }

    void frameworkTextsReadChinese()
    {
        const QString file = QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath))
                                 .filePath(QString::fromUtf8(kFrameworkTranslation));
        // QSKIP leaves the slot at once, so a machine without the file reports a skip, not a
        // failure.
        if (!QFileInfo(file).isFile())
            QSKIP(qPrintable(QStringLiteral("%1 is missing (package qt6-translations-l10n)").arg(file)));
        QVERIFY(installFrameworkTranslations(*qApp));

        const ButtonTexts texts = standardButtonTexts();
        QCOMPARE(texts.at(QMessageBox::Yes), QStringLiteral("是(&Y)"));
        QCOMPARE(texts.at(QMessageBox::No), QStringLiteral("否(&N)"));
        QCOMPARE(texts.at(QMessageBox::Ok), QStringLiteral("确定"));
        QCOMPARE(texts.at(QMessageBox::Cancel), QStringLiteral("取消"));
        const QStringList menu = lineEditMenuTexts();
        QVERIFY2(menu.contains(QStringLiteral("全选")) && menu.contains(QStringLiteral("复制(&C)")),
                 qPrintable(menu.join(QLatin1Char('|'))));

        // The program's quoted texts are its own and stay exactly as written.
        CDlgSelectDevice model;
        // The dialogs are built with the translator already active: this button must keep "OK"
        // where the message box above reads "确定".
        QCOMPARE(model.okButton()->text(), QStringLiteral("OK"));
        QCOMPARE(model.cancelButton()->text(), QStringLiteral("Cancel"));
        CDSave save;
        QCOMPARE(save.yesButton()->text(), QStringLiteral("是(&Y)"));
        QCOMPARE(save.noButton()->text(), QStringLiteral("否(&N)"));
        QCOMPARE(save.cancelButton()->text(), QStringLiteral("取消"));
        QCOMPARE(save.windowTitle(), QString::fromUtf8(CDSave::kCaption));
    }
};

QTEST_MAIN(TranslationsTest)
#include "translations_test.moc"
