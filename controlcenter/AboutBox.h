// The Control Center's About box: program name, version, and the support links, each
// opened with the desktop's default application.
#pragma once

#include <QDialog>

namespace oskra::controlcenter {

inline constexpr const char* ControlCenterVersion = "1.32";
inline constexpr const char* SupportMail = "mailto:support@oskra.example";
inline constexpr const char* SupportSite = "https://www.oskra.example/";

class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent = nullptr);
};

} // namespace oskra::controlcenter
