/*
 * Stacks radio buttons in a captioned box, addressed by index. Each toggle, by user or code,
 * reapplies the focus policies, so Tab stops only at the checked button.
 */
#include "window/platform/radiogroup.h"

#include <QRadioButton>

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent) {
    constexpr int left = 8, top = 16, pitch = 18;
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items.at(i), this);
        button->setGeometry(left, top + i * pitch, 75, 17);
        connect(button, &QRadioButton::toggled, this, [this] { updateTabStops(); });
        buttons_.push_back(button);
    }
    // Comes after the connects, so this first check already sets the tab stops.
    setItemIndex(0);
}

int RadioGroup::ItemIndex() const {
    for (int i = 0; i < count(); ++i)
        if (buttons_.at(i)->isChecked())
            return i;
    return -1;
}

void RadioGroup::setItemIndex(int index) { buttons_.at(index)->setChecked(true); }

QString RadioGroup::ItemText() const {
    const int i = ItemIndex();
    return i < 0 ? QString() : buttons_.at(i)->text();
}

void RadioGroup::updateTabStops() {
    // Click focus keeps an unchecked button out of the Tab order.
    for (QRadioButton* b : buttons_)
        b->setFocusPolicy(b->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}
