// The Global Editor's About box: the program's name, version and what it is for.
#pragma once

#include <QDialog>

namespace oskra::globaleditor {

class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent = nullptr);
};

} // namespace oskra::globaleditor
