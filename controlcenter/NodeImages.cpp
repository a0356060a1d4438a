// Each index names a theme icon and a fallback: a rounded square in a colour of its own
// with a letter, so that images stay distinct where no icon theme is installed.
#include "controlcenter/NodeImages.h"

#include "platform/ThemedIcon.h"

#include <array>

namespace oskra::controlcenter {

namespace {

struct ImageEntry
{
    int index;
    const char* themeName;
    const char* letter;
    QRgb colour;
};

constexpr std::array kImages{
    ImageEntry{NodeImage::Job, "system-run", "J", 0xff2e7d32},
    ImageEntry{NodeImage::Log, "text-x-generic", "L", 0xff6d4c41},
    ImageEntry{NodeImage::DatabaseList, "drive-multidisk", "D", 0xff1565c0},
    ImageEntry{NodeImage::Database, "drive-harddisk", "d", 0xff1e88e5},
    ImageEntry{NodeImage::Lock, "changes-prevent", "K", 0xffc62828},
    ImageEntry{NodeImage::CompiledRoutine, "application-x-executable", "B", 0xff4527a0},
    ImageEntry{NodeImage::Routine, "text-x-script", "R", 0xff00838f},
    ImageEntry{NodeImage::Global, "x-office-spreadsheet", "G", 0xffef6c00},
    ImageEntry{NodeImage::MacroRoutine, "text-x-makefile", "M", 0xff00695c},
    ImageEntry{NodeImage::IncludeRoutine, "text-x-chdr", "I", 0xff558b2f},
    ImageEntry{NodeImage::Performance, "utilities-system-monitor", "P", 0xffad1457},
};

} // namespace

QIcon NodeImageIcon(int index)
{
    for (const ImageEntry& entry : kImages)
        if (entry.index == index)
            return platform::themedTile(entry.themeName, entry.colour,
                                        QString::fromLatin1(entry.letter));
    return {};
}

} // namespace oskra::controlcenter
