// The baseline for start-up: a bare Qt Widgets program that shows one dialog like the model
// selection (a caption, a label, a drop-down of three entries, two buttons). --chinese gives
// it Chinese texts, so the same fonts are loaded as for the program's own dialogs.

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool chinese = app.arguments().contains(QStringLiteral("--chinese"));
    QDialog dialog;
    dialog.setWindowTitle(chinese ? QStringLiteral("选择设备型号") : QStringLiteral("Choose a model"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(chinese ? QStringLiteral("请选择设备型号：") : QStringLiteral("Model:")));
    auto* models = new QComboBox;
    models->addItems({QStringLiteral("Model A"), QStringLiteral("Model B"), QStringLiteral("Model C")});
    layout->addWidget(models);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    return dialog.exec() == QDialog::Accepted ? 0 : 1;
}
