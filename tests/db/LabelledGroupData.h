#pragma once

#include "FileTypeGroups.h"

// Group data with settings of its own, as the views' group data has.
class TLabelledGroupData : public TBasicFileTypeGroupData {
    Q_OBJECT
    Q_PROPERTY(QString Label MEMBER Label)
    Q_PROPERTY(int Colour MEMBER Colour)
public:
    using TBasicFileTypeGroupData::TBasicFileTypeGroupData;
    QString Label;
    int Colour = 0;
};
