// The maker's addresses: the web server, its pages and the author's name and mail address, in
// one place for the About box and the Help menu.
#pragma once

#include <QString>

namespace makerlinks {

QString host();     // the maker's web server
QString homePage(); // "http://" host "/nolvo/"
QString adPage();   // "http://" host "/nolvo/ad.html"
QString authorName();
QString authorMail();

} // namespace makerlinks
