#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class TMessageBox;

// Answers every modal box the program opens during a test, by its default button, and keeps a
// line "caption|text" for each, so that a test can tell which boxes appeared: an unexpected box
// fails the test instead of hanging it.
class ModalAnswerer : public QObject {
public:
    ModalAnswerer();
    ~ModalAnswerer() override;

    QStringList takeSeen(); // the boxes seen since the last call
    // Lets a test look at the next box, as it is shown, before it is answered.
    void inspectNext(std::function<void(TMessageBox*)> inspect) { inspect_ = std::move(inspect); }

private:
    void poll();

    QTimer timer_;
    QStringList seen_;
    std::function<void(TMessageBox*)> inspect_;
};
