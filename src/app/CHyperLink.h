#pragma once
// A line of text that opens a web address in the desktop's browser: drawn underlined in link
// colours (unvisited, visited, under the mouse), with a hand cursor and the address as tooltip.
// Tab reaches it, Enter or Space opens it as a click does, and assistive technology sees a link.

#include <QColor>
#include <QLabel>
#include <QString>

#include <functional>

class QUrl;

namespace tk880 {

class Prompter;

// The hyperlink control.
class CHyperLink : public QLabel {
    Q_OBJECT

public:
    // The result of an open in the codes of the desktop's open call: above 32 is success, the
    // others name the reason (see errorText).
    using Opener = std::function<int(const QUrl&)>;
    static constexpr int kOpened = 33;
    static constexpr int kNoAssociation = 31;

    static const QColor kLinkColour;
    static const QColor kVisitedColour;

    explicit CHyperLink(QWidget* parent = nullptr);
    CHyperLink(const QString& text, const QString& url, QWidget* parent = nullptr);

    // The text shown; the address when empty. Hides QLabel::setText so that the tooltip, the
    // address taken from the text and the size follow it.
    void setText(const QString& text);
    // The address opened; the text shown when empty.
    void setUrl(const QString& url);
    QString url() const;

    void setColours(const QColor& link, const QColor& visited, const QColor& hover);
    QColor linkColour() const { return link_; }
    QColor visitedColour() const { return visitedColour_; }
    QColor hoverColour() const { return hover_; }
    // The colour the text is drawn in now.
    QColor currentColour() const;

    bool isVisited() const { return visited_; }
    void setVisited(bool visited);
    bool isOverControl() const { return over_; }

    void setUnderline(bool underline);
    bool underline() const { return underline_; }
    // Keeps the control as large as its text, so only the text is clickable.
    void setAdjustToFit(bool adjust);
    bool adjustToFit() const { return adjustToFit_; }

    // How the address is opened (the desktop's browser by default), how a failure is told (a
    // message box over the link's window by default) and the sound before it.
    void setOpener(Opener opener) { opener_ = std::move(opener); }
    void setPrompter(Prompter* prompter) { prompter_ = prompter; }
    void setBeep(std::function<void()> beep) { beep_ = std::move(beep); }

    // Opens the address as a click does; true when it opened.
    bool open();

    // "Unable to open hyperlink:" and the reason for an open's failure code.
    static QString errorText(int code);
    // The desktop's browser, else the system's default web browser (x-www-browser): kOpened, or
    // kNoAssociation when nothing could take the address.
    static int openWithDesktop(const QUrl& url);

Q_SIGNALS:
    void opened(const QString& url);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void applyFont();
    void fitToText();

    QString url_;
    QColor link_ = kLinkColour;
    QColor visitedColour_ = kVisitedColour;
    QColor hover_;
    bool over_ = false;
    bool visited_ = false;
    bool underline_ = true;
    bool adjustToFit_ = true;
    bool pressed_ = false;
    Opener opener_;
    Prompter* prompter_ = nullptr;
    std::function<void()> beep_;
};

}  // namespace tk880
