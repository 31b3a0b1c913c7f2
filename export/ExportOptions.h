#pragma once

#include "FileFilters.h"

#include <QString>

// What an image export of a chart view is given: the file, its kind and the
// image size (-1 for the view's own width or height).
struct TExportOptions {
    QString FilePath;
    TFileFilter FileType = TFileFilter::ffUndefined;
    int ImageWidth = -1;
    int ImageHeight = -1;

    // ffUndefined takes the kind from the path's extension.
    static TExportOptions Create(const QString& pFilePath, TFileFilter pFileType, int pImageWidth,
                                 int pImageHeight)
    {
        const TFileFilter type =
            pFileType == TFileFilter::ffUndefined ? TFileFilterUtils::GetFileType(pFilePath) : pFileType;
        return {pFilePath, type, pImageWidth, pImageHeight};
    }
};
