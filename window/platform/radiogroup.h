#pragma once

#include <QGroupBox>
#include <QStringList>
#include <QVector>

class QRadioButton;

// A framed group of radio buttons, one always chosen. Only the chosen item is a Tab stop, so Tab
// enters and leaves the group at its selection and the arrow keys move between the items.
class RadioGroup : public QGroupBox {
public:
    RadioGroup(const QString& caption, const QStringList& items, QWidget* parent);

    int ItemIndex() const;
    void setItemIndex(int index);
    QString ItemText() const; // the text of the chosen item
    QRadioButton* button(int index) const { return buttons_.at(index); }
    int count() const { return static_cast<int>(buttons_.size()); }

private:
    void updateTabStops();

    QVector<QRadioButton*> buttons_;
};
