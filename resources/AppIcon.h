#pragma once

#include <QIcon>
#include <QString>

// The application icon, from the Qt resource that the tarvel_icon target
// carries. A program built without that target (or unable to decode .ico)
// gets a null icon, and the toolkit's default icon shows in its place.
// QIcon itself is not null for a missing file, hence the size check.
inline QIcon tarvelAppIcon()
{
    QIcon icon(QStringLiteral(":/icons/MAINICON.ico"));
    if (icon.availableSizes().isEmpty())
        return QIcon();
    return icon;
}
