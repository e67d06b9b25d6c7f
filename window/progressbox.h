#pragma once

#include <QDialog>

#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;

// The box a long calculation shows: "計算中", how far its sums have come and a button to cancel it.
// Esc and its close box cancel too.
class TProgressBox : public QDialog {
public:
    explicit TProgressBox(QWidget* owner);

    QLabel* Message;
    QProgressBar* Bar;
    QPushButton* CancelBtn;

    void setProgress(std::int64_t done, std::int64_t toDo);

protected:
    void showEvent(QShowEvent* event) override;
};
