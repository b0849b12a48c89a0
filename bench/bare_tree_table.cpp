// The baseline for memory: a bare Qt Widgets program showing a tree beside a 40-row table in a
// 1000 x 600 window, like the main window's form view. --chinese fills both with Chinese texts;
// --chars=FILE also shows every character of FILE (UTF-8) in the table's visible cells, so the
// baseline draws the same characters as the program measured beside it.

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool chinese = app.arguments().contains(QStringLiteral("--chinese"));
    const QString item = chinese ? QStringLiteral("节点") : QStringLiteral("Node");
    QSplitter window;
    auto* tree = new QTreeWidget;
    tree->setHeaderHidden(true);
    for (int r = 0; r < 4; ++r) {
        auto* root = new QTreeWidgetItem(tree, {item + QString::number(r)});
        for (int n = 0; n < 8; ++n)
            new QTreeWidgetItem(root, {item + QString::number(r) + QLatin1Char('-') + QString::number(n)});
        root->setExpanded(true);
    }
    auto* table = new QTableWidget(40, 2);
    for (int r = 0; r < 40; ++r) {
        table->setItem(r, 0, new QTableWidgetItem(item + QString::number(r)));
        table->setItem(r, 1, new QTableWidgetItem(QString::number(r * 7)));
    }
    for (const QString& a : app.arguments()) {
        if (!a.startsWith(QStringLiteral("--chars=")))
            continue;
        QFile file(a.mid(8));
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        const QString chars = QString::fromUtf8(file.readAll());
        // 14 characters to a cell, both columns, from the top: about five hundred stay in view
        // whole, none elided.
        int cell = 0;
        for (qsizetype at = 0; at < chars.size() && cell < 80; at += 14, ++cell)
            table->item(cell / 2, cell % 2)->setText(chars.mid(at, 14));
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    }
    table->horizontalHeader()->setStretchLastSection(true);
    window.addWidget(tree);
    window.addWidget(table);
    window.resize(1000, 600);
    window.show();
    return app.exec();
}
