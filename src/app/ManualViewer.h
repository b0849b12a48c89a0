#pragma once
// The user manual inside the program, for desktops that have neither a viewer for the compiled
// manual nor a browser: its HTML pages in a text browser, links followed in place.

#include <QDialog>

class QTextBrowser;

namespace tk880 {

class ManualViewer : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kTitle = "TK-880软件说明书";

    // `indexPage` is the manual's first page; the pages beside it are reached by its links.
    explicit ManualViewer(const QString& indexPage, QWidget* parent = nullptr);

    QTextBrowser* browser() const { return browser_; }

private:
    QTextBrowser* browser_;
};

}  // namespace tk880
