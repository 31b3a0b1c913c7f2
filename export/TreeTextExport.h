#pragma once

#include "ViewTypes.h"

#include <QString>

class IKovProgressControl;
class TBaseDataHM;
class TMediaSettings;

// The directory tree as separated text, for the clipboard and the e-mail of
// a tree: it follows the tree as shown (what is expanded is copied) unless
// the medium exports whole branches. Values are joined by the medium's own
// list separator; a value holding the separator, a double quote, CR or LF
// is enclosed in double quotes with its quotes doubled.
class TTreeTextExport {
public:
    TTreeTextExport() = delete;

    // The node's text: the header block when the medium asks for it, the
    // column captions, then a line per node (and with pWithFiles per file of
    // each folder, read from the database). False when the progress was
    // cancelled; pText then holds what was built up to that point.
    static bool ExportNodeAsText(TBaseDataHM* pNode, TMediaType pMedium, IKovProgressControl* pProgress,
                                 QString& pText, bool pWithFiles);
    // The text medium's tree text on the clipboard; false when cancelled (the
    // text built so far is still copied) or when the clipboard took nothing.
    static bool CopyNodeTextToClipboard(TBaseDataHM* pNode, IKovProgressControl* pProgress, bool pWithFiles);
    // One line of a node without line break: the medium's visible columns
    // in order (size-change columns left out with pSkipSizeChange).
    static QString ElementExportLine(TBaseDataHM* pNode, TMediaType pMedium, bool pSkipSizeChange);
    // The captions, each followed by the separator, then CR LF.
    static QString ColumnHeaderExportLine(TMediaType pMedium, bool pSkipSizeChange);
    // The same with settings of this export's own (separator, columns'
    // medium, size format, header, whole branches).
    static bool ExportNodeAsText(TBaseDataHM* pNode, const TMediaSettings& pSettings,
                                 IKovProgressControl* pProgress, QString& pText, bool pWithFiles);
    static bool CopyNodeTextToClipboard(TBaseDataHM* pNode, const TMediaSettings& pSettings,
                                        IKovProgressControl* pProgress, bool pWithFiles);
    static QString ElementExportLine(TBaseDataHM* pNode, const TMediaSettings& pSettings,
                                     bool pSkipSizeChange);
    static QString ColumnHeaderExportLine(const TMediaSettings& pSettings, bool pSkipSizeChange);
    // The options' settings of the medium; the medium's defaults without options.
    static const TMediaSettings& MediaSettings(TMediaType pMedium);
    // The files behind the selected rows of a grouped list: those below the
    // tree selection (a folder with its sub-folders, or the folder of a files
    // node alone) whose column pViewType holds one of pValues, under the
    // program's filter. A header of the captions of full path, size, last
    // access, last change and owner, then a line per file, joined by the
    // separator. False when there is no folder to read or the progress was
    // cancelled (pText then holds the files read so far).
    static bool GroupedDataFilesText(TBaseDataHM* pTreeSelection, TViewType pViewType,
                                     const QStringList& pValues, const QString& pSeparator,
                                     IKovProgressControl* pProgress, QString& pText);
    // The same text on the clipboard (also what a cancelled read collected).
    static bool CopyGroupedDataFilesToClipboard(TBaseDataHM* pTreeSelection, TViewType pViewType,
                                                const QStringList& pValues, const QString& pSeparator,
                                                IKovProgressControl* pProgress);
    // The value as one field: quoted when it holds the separator, a double
    // quote, CR or LF.
    static QString Field(const QString& pValue, const QString& pSeparator);
};
