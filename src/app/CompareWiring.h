#pragma once
// The comparisons and the problems list of the main window: File › "比较文件..." and
// Tools › "与网关比较" fill the "差异" list; the "问题" list under the grid always holds what the
// rule set finds, refreshed on every change of the configuration, its count in the status bar.

#include "model/UploadLimits.h"

#include <QObject>

class QAction;
class QLabel;

namespace tk880 {

class CHalyardApp;
class CMainFrame;
class FindingsList;
struct ConfigSnapshot;

class CompareWiring : public QObject {
    Q_OBJECT

public:
    // Lives as a child of `frame`.
    CompareWiring(CHalyardApp& app, CMainFrame& frame);
    ~CompareWiring() override;

    FindingsList* problems() const { return problems_; }
    FindingsList* differences() const { return differences_; }
    QLabel* problemCount() const { return problemCount_; }
    QAction* compareFileAction() const { return compareFile_; }
    QAction* compareGatewayAction() const { return compareGateway_; }

    // The differences of the project file at `path` against the document; false when it cannot
    // be read (the message shown).
    bool compareWithFile(const QString& path);
    // The differences of what a gateway holds against the document.
    void showGatewayDifferences(const ConfigSnapshot& gateway, LinkKind link);
    // Lists the rule set's problems of the configuration as it is now.
    void refreshProblems();

private:
    CHalyardApp& app_;
    CMainFrame& frame_;
    FindingsList* problems_ = nullptr;
    FindingsList* differences_ = nullptr;
    QLabel* problemCount_ = nullptr;
    QAction* compareFile_ = nullptr;
    QAction* compareGateway_ = nullptr;
    int listener_ = 0;
};

}  // namespace tk880
