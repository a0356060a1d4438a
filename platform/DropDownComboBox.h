// A combo box that tells its owner when its list is about to drop down, so the owner can
// fill the list first (the Global Editor reads its lists of globals and databases from the
// server at that moment, the Routine Editor the labels of the active routine). Only the
// notification is added; the box is otherwise a QComboBox.
#pragma once

#include <QComboBox>

#include <functional>

namespace oskra::platform {

class DropDownComboBox : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;

    // Called before the list is shown.
    std::function<void()> onDropDown;

    void showPopup() override
    {
        if (onDropDown)
            onDropDown();
        QComboBox::showPopup();
    }
};

} // namespace oskra::platform
