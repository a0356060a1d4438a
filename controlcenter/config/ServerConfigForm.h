// "Oskra Server Configuration": the pages of ServerSettings' table as edits, check boxes
// and choice lists over oskra.ini on the server. The form shows the settings, marks what
// the user changes and hands saving and the close question to ServerSettings.
#pragma once

#include "controlcenter/config/ConfigQueries.h"
#include "controlcenter/config/ServerSettings.h"

#include <QDialog>
#include <map>

class QLabel;
class QTabWidget;

namespace oskra::controlcenter {

class TServerConfigForm : public QDialog
{
public:
    TServerConfigForm(connection::TOskConnect& connect, QWidget* parent);

    // Loads every value; runs once, when the form is first shown.
    void FormShow();
    void btnSaveClick();
    void btnCloseClick();

protected:
    void showEvent(QShowEvent* event) override;
    // Every way of closing ends here: the close question, then the dialog ends.
    void done(int result) override;

private:
    void buildPages();
    void showValues();
    // The shared change handler of every editable control.
    void controlChanged(const std::string& control, const std::string& value);
    bool askToSave();

    ConfigQueries m_queries;
    ServerSettings m_settings;
    QTabWidget* m_pages = nullptr;
    QLabel* m_status = nullptr;
    std::map<std::string, QWidget*> m_controls;
    bool m_loaded = false;
    bool m_filling = false;
    bool m_closing = false;
};

} // namespace oskra::controlcenter
