#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The program's pictures and the maker's addresses, in one place: the
// splash picture, the logo and the program icon are drawn here, so that the
// build needs no picture files.
namespace ProductArt {

QPixmap SplashPicture();
QPixmap Logo(int pWidth, int pHeight);
// The application's window icon, or the drawn program icon when there is none.
QIcon ProgramIcon();

// Settings: the maker's name, web address, product page and support mail.
extern QString CompanyName;
extern QString WebAddress;
extern QString SupportMail;
extern QString ProductPage;

} // namespace ProductArt
