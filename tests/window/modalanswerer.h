#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

// Answers every modal box the program opens during a test, by its default button, and keeps a
// line "caption|text" for each, so that a test can tell which boxes appeared: an unexpected box
// fails the test instead of hanging it.
class ModalAnswerer : public QObject {
public:
    ModalAnswerer();
    ~ModalAnswerer() override;

    QStringList takeSeen(); // the boxes seen since the last call

private:
    void poll();

    QTimer timer_;
    QStringList seen_;
};
