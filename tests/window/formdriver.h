#pragma once

#include "modalanswerer.h"
#include "window/mainform.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTest>

#include <memory>

// Drives a fresh main window as a user would: typing, Tab, clicks. Every modal box is answered
// by the answerer and shows up in boxes().
class FormDriver {
public:
    std::unique_ptr<TForm1> form;
    ModalAnswerer answerer;

    bool open() {
        form = std::make_unique<TForm1>();
        form->show();
        form->activateWindow(); // an X server without a window manager activates nothing itself
        const bool active = QTest::qWaitForWindowActive(form.get());
        answerer.takeSeen();
        return active;
    }

    // Replaces the text of the focused edit: select all, type.
    void type(const QString& text) {
        QWidget* f = QApplication::focusWidget();
        QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(f, Qt::Key_Delete);
        else
            QTest::keyClicks(f, text);
    }
    void tab() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }
    // Types the six inputs in tab order, starting in NSamples1, and leaves the last field.
    void enterInputs(const QStringList& values) {
        form->NSamples1->setFocus();
        for (const QString& v : values) {
            type(v);
            tab();
        }
    }
    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    // The boxes that appeared ("caption|text"), once the main window is active again after them.
    QStringList boxes() {
        const QStringList seen = answerer.takeSeen();
        if (!seen.isEmpty() && form && form->isVisible() && !QTest::qWaitForWindowActive(form.get()))
            QTest::qFail("the main window is not active again after a box", __FILE__, __LINE__);
        return seen;
    }
    QStringList results() const {
        return {form->FValueEdit->text(),  form->ProbFEdit->text(), form->TValueEdit->text(),
                form->DegFreeEdit->text(), form->ProbTEdit->text(), form->ConclusionLabel->text()};
    }
};
