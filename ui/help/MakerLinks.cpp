/*
 * Each function returns a fixed string; homePage and adPage build on host(), so changing the
 * server there moves both page addresses.
 */
#include "ui/help/MakerLinks.h"

namespace makerlinks {

QString host()
{
    return QStringLiteral("zizuveva.example.com");
}

QString homePage()
{
    return QStringLiteral("http://") + host() + QStringLiteral("/nolvo/");
}

QString adPage()
{
    return QStringLiteral("http://") + host() + QStringLiteral("/nolvo/ad.html");
}

QString authorName()
{
    return QStringLiteral("Zizuveva");
}

QString authorMail()
{
    return QStringLiteral("zizuveva@example.com");
}

} // namespace makerlinks
