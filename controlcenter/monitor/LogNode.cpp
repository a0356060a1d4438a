#include "controlcenter/monitor/LogNode.h"

#include "controlcenter/NodeHost.h"
#include "controlcenter/NodeImages.h"
#include "controlcenter/monitor/MonitorPages.h"
#include "controlcenter/monitor/MonitorQueries.h"
#include "platform/ByteText.h"
#include "platform/HourglassCursor.h"
#include "platform/MessageBox.h"

#include <QPlainTextEdit>

namespace oskra::controlcenter {

int TLog::GetImageIndex() const
{
    return NodeImage::Log;
}

void TLog::Activate()
{
    m_host.ShowPage(&m_page);
    Refresh();
}

void TLog::Refresh()
{
    platform::HourglassCursor hourglass;
    m_page.memoLog->clear();
    MonitorQueries queries(m_host.Connection());
    if (!queries.openLog()) {
        QWidget* parent = m_host.DialogParent();
        platform::showMessage(parent, parent ? parent->windowTitle() : platform::applicationTitle(),
                              "Failed to read oskra.log file.\nFile is locked by other process.",
                              QMessageBox::Critical);
        return;
    }
    queries.suspendEndOfFileTrap();
    // The file is closed and the trap restored also when a read fails on the way.
    struct Closer
    {
        MonitorQueries& queries;
        ~Closer()
        {
            try {
                queries.closeLog();
            } catch (const std::exception&) {
                // the session is gone or broken; there is nothing left to close
            }
        }
    } closer{queries};
    QStringList lines;
    std::string line;
    while (queries.readLogLine(line))
        lines << platform::toQString(line);
    m_page.memoLog->setPlainText(lines.join('\n'));
}

} // namespace oskra::controlcenter
