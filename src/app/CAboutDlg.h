#pragma once
// The about box: the logo, the program's name and version, the maker's line, its support
// telephone line and a link to its web site. The last three come from the program's settings
// (kMakerKey, kSupportKey, kWebsiteKey); a line left empty there is not shown.

#include <QDialog>

class QLabel;
class QPushButton;
class QSettings;

namespace tk880 {

class CHyperLink;

// The about box.
class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kCaption = "关于网关配置软件";
    static constexpr const char* kVersion = "版本 2.0.1";
    static constexpr const char* kVisit = "需要更多信息和升级，请访问公司网站：";
    static constexpr const char* kMakerKey = "About/Maker";
    static constexpr const char* kSupportKey = "About/Support";
    static constexpr const char* kWebsiteKey = "About/Website";

    explicit CAboutDlg(QSettings& settings, QWidget* parent = nullptr);

    QLabel* logo() const { return logo_; }
    QLabel* makerLine() const { return maker_; }
    QLabel* supportLine() const { return support_; }
    QLabel* visitLine() const { return visit_; }
    CHyperLink* link() const { return link_; }
    QPushButton* closeButton() const { return close_; }

private:
    QLabel* logo_ = nullptr;
    QLabel* maker_ = nullptr;
    QLabel* support_ = nullptr;
    QLabel* visit_ = nullptr;
    CHyperLink* link_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace tk880
