#pragma once
// The progress controls of the download and upload dialogs: two status texts, three step lines
// and four subnet lines, each with its done mark.

#include "serial/SerialProgress.h"

#include <QPixmap>

#include <array>

class QLabel;
class QWidget;

namespace tk880::serial {

class ProgressPanel : public SerialProgress {
public:
    // Lays the lines out in `frame`. `subnetTexts`: the four subnet texts exist only when the
    // dialog opens on DeviceType 2.
    ProgressPanel(QWidget* frame, bool subnetTexts);

    void setStatus(const std::string& a, const std::string& b) override;
    void hideMarks() override;
    void nameSteps(const std::vector<std::string>& texts, bool subnets) override;
    void markDone(int index) override;
    void hideLines(bool subnets) override;

    QLabel* statusA() const { return statusA_; }
    QLabel* statusB() const { return statusB_; }
    QLabel* stepText(int i) const { return stepTexts_[static_cast<size_t>(i)]; }
    QLabel* stepMark(int i) const { return stepMarks_[static_cast<size_t>(i)]; }
    QLabel* subnetText(int i) const { return subnetTexts_[static_cast<size_t>(i)]; }
    QLabel* subnetMark(int i) const { return subnetMarks_[static_cast<size_t>(i)]; }
    // Marks that show the check now.
    int marksDone() const;

private:
    QLabel* statusA_;
    QLabel* statusB_;
    std::array<QLabel*, 3> stepTexts_{};
    std::array<QLabel*, 3> stepMarks_{};
    std::array<QLabel*, 4> subnetTexts_{};  // null when not created
    std::array<QLabel*, 4> subnetMarks_{};
    bool subnets_ = false;
    QPixmap check_;
};

// The program's done mark: a green check of our own drawing, `size` pixels square on a screen of
// `devicePixelRatio`.
QPixmap checkMark(int size = 24, qreal devicePixelRatio = 1);

}  // namespace tk880::serial
