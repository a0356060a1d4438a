// Type pictures from the icon theme, else drawn; see RoutineTypeIcons.h.
#include "routineeditor/RoutineTypeIcons.h"

#include "platform/ThemedIcon.h"

namespace oskra::routineeditor {

QIcon routineTypeIcon(int image)
{
    // The same theme names as the Control Center's routine images.
    struct Look
    {
        const char* themeName;
        QRgb colour;
        const char* letter;
    };
    static const Look looks[] = {{"text-x-script", 0xff2e6db4, "I"},
                                 {"text-x-makefile", 0xff2e8b3e, "M"},
                                 {"text-x-chdr", 0xffb06a1c, "C"}};
    const Look& look = looks[image >= 0 && image < 3 ? image : 0];
    return platform::themedTile(look.themeName, look.colour, QString::fromLatin1(look.letter));
}

} // namespace oskra::routineeditor
