// Stand-ins for the export commands until the main window's menus make
// them: the same names, captions and media, in no menu.
#include "MainForm.h"

#include <QAction>

// Fills the window's export action members through one local helper, which gives each action its
// caption, its object name and, as data, the medium it stands for. No triggered handler is
// connected here, so the actions only carry these values. The window is their parent and deletes
// them; a second call would build a second set and point the members at it.
void TMainForm::TemporaryExportActions()
{
    // The member comes in as a reference to the pointer, so the new action lands in the window's
    // own field and not in a copy.
    const auto make = [this](QAction*& pAction, const char* pName, const QString& pText, int pMedium) {
        pAction = new QAction(pText, this);
        pAction->setObjectName(QString::fromLatin1(pName));
        pAction->setData(pMedium);
    };
    make(CopyToClipboardAction, "CopyToClipboardAction", "&Copy to Clipboard", cmScreen);
    make(TextExportAction, "TextExportAction", "Save to &Text File...", cmText);
    make(CSVExportAction, "CSVExportAction", "Save to &CSV File...", cmCSV);
    make(ExcelExportAction, "ExcelExportAction", "Save to &Excel File...", cmExcel);
    make(HTMLExportAction, "HTMLExportAction", "Save to &HTML File...", cmHTML);
    make(PDFExportAction, "PDFExportAction", "Save to &PDF File...", cmPDF);
    make(PrintAction, "PrintAction", "&Print Report...", cmPrinter);
    make(ExportEmailAction, "ExportEmailAction", "Send b&y email", cmMail);
    // Same caption and medium as CopyToClipboardAction: only the member and object name tell the
    // two apart.
    make(CopySubfolderToClipboardAction, "CopySubfolderToClipboardAction", "&Copy to Clipboard", cmScreen);
    make(TextSubfolderExportAction, "TextSubfolderExportAction", "Save to &Text File...", cmText);
    make(CSVSubfolderExportAction, "CSVSubfolderExportAction", "Save to &CSV File...", cmCSV);
    make(ExcelSubfolderExportAction, "ExcelSubfolderExportAction", "Save to &Excel File...", cmExcel);
    make(HTMLSubfolderExportAction, "HTMLSubfolderExportAction", "Save to &HTML File...", cmHTML);
    make(PDFSubFolderExportAction, "PDFSubFolderExportAction", "Save to &PDF File...", cmPDF);
    make(PrintSubfolderAction, "PrintSubfolderAction", "&Print Report...", cmPrinter);
    make(XMLExportAction, "XMLExportAction", "Save Report As &XML...", cmXML);
    // Loading has no output medium, so -1 takes the place of a cm constant.
    make(XMLImportAction, "XMLImportAction", "Load XML Report...", -1);
    make(DirectPrintAction, "DirectPrintAction", "&Print Report", cmPrinter);
    make(CustomizeExportAction, "CustomizeExportAction", "C&ustomize...", -1);
}
