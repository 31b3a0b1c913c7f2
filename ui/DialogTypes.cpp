/*
 * Translates between the dialog enums, the modal results and the numbers for icons and event
 * types. Single values go through switches or index tables, sets through lists of pairs from which
 * a new set is built. The conversions treat a value without a counterpart differently: some raise
 * EUnknownEnumException, the set conversions leave it out, and the picture and event functions
 * fall back to a default. Pictures are reached in two steps, first from the dialog icon to the
 * number or icon of one display, then from that to the picture. Nothing here keeps state between
 * calls.
 */
#include "DialogTypes.h"

#include "Exceptions.h"

namespace {

// Replaces the exception's own message with the caller's text before throwing. Being noreturn, it
// lets the converters end with this call and no return value.
[[noreturn]] void raiseUnknown(const QString& typeName, qint64 ordinal, const QString& text)
{
    EUnknownEnumException e(typeName, ordinal);
    e.SetMessage(text);
    throw e;
}

} // namespace

// Not fully reversible: drNone becomes mrClose, which ModalResultToDialogResult turns into
// drClose.
TModalResult DialogResultToModalResult(TKovDialogResult pResult)
{
    switch (pResult) {
    case drNone:
    case drClose:
        return mrClose;
    case drOk:
        return mrOk;
    case drCancel:
        return mrCancel;
    case drRetry:
        return mrRetry;
    case drAbort:
        return mrAbort;
    case drIgnore:
        return mrIgnore;
    case drYes:
        return mrYes;
    case drNo:
        return mrNo;
    case drHelp:
        return mrHelp;
    case drNoToAll:
        return mrNoToAll;
    case drYesToAll:
        return mrYesToAll;
    }
    // The switch names every enumerator, so only a number cast from outside the enum gets here.
    raiseUnknown(QStringLiteral("TKovDialogResult"), pResult, QStringLiteral("TKovDialogResult not known"));
}

// mrNone, mrTryAgain, mrContinue, mrAll and the custom results from 100 up have no dialog result
// and raise, so a caller with custom buttons must handle those before converting.
TKovDialogResult ModalResultToDialogResult(TModalResult pResult)
{
    switch (pResult) {
    case mrOk:
        return drOk;
    case mrCancel:
        return drCancel;
    case mrAbort:
        return drAbort;
    case mrRetry:
        return drRetry;
    case mrIgnore:
        return drIgnore;
    case mrYes:
        return drYes;
    case mrNo:
        return drNo;
    case mrClose:
        return drClose;
    case mrHelp:
        return drHelp;
    case mrNoToAll:
        return drNoToAll;
    case mrYesToAll:
        return drYesToAll;
    default:
        raiseUnknown(QStringLiteral("TModalResult"), pResult,
                     QStringLiteral("No appropriate analogy found for given Result type."));
    }
}

TMsgDlgType DialogTypeToMsgDlgType(TKovDialogType pType)
{
    switch (pType) {
    case TKovDialogType::dtWarning:
        return mtWarning;
    case TKovDialogType::dtError:
        return mtError;
    case TKovDialogType::dtInformation:
        return mtInformation;
    case TKovDialogType::dtConfirmation:
        return mtConfirmation;
    case TKovDialogType::dtCustom:
        return mtCustom;
    }
    raiseUnknown(QStringLiteral("TKovDialogType"), qint64(pType), QStringLiteral("TKovDialogType not known"));
}

TMsgDlgButtons DialogButtonsToMsgDlgButtons(TKovDialogButtons pButtons)
{
    // dbNone, dbHelp, dbTryAgain and dbContinue have no row, so they drop out of the set without
    // an error.
    static const struct {
        TKovDialogButton from;
        TMsgDlgBtn to;
    } map[] = {{dbOk, mbOK},       {dbCancel, mbCancel}, {dbAbort, mbAbort},       {dbRetry, mbRetry},
               {dbIgnore, mbIgnore}, {dbYes, mbYes},       {dbNo, mbNo},             {dbClose, mbClose},
               {dbYesToAll, mbYesToAll}, {dbNoToAll, mbNoToAll}};
    TMsgDlgButtons result;
    for (const auto& m : map)
        if (pButtons.Contains(m.from))
            result.Include(m.to);
    return result;
}

TKovDialogButtons MsgDlgButtonsToDialogButtons(TMsgDlgButtons pButtons)
{
    // mbAll and mbHelp have no row and are left out of the result.
    static const struct {
        TMsgDlgBtn from;
        TKovDialogButton to;
    } map[] = {{mbYes, dbYes},       {mbNo, dbNo},           {mbOK, dbOk},           {mbCancel, dbCancel},
               {mbAbort, dbAbort},   {mbRetry, dbRetry},     {mbIgnore, dbIgnore},   {mbClose, dbClose},
               {mbYesToAll, dbYesToAll}, {mbNoToAll, dbNoToAll}};
    TKovDialogButtons result;
    for (const auto& m : map)
        if (pButtons.Contains(m.from))
            result.Include(m.to);
    return result;
}

QString DialogResultName(TKovDialogResult pResult)
{
    // Indexed by the enum value, so the names must stay in the order of TKovDialogResult: drClose
    // is 8 and finds "Close".
    static const char* const names[] = {"None",   "Ok", "Cancel", "Retry", "Abort",   "Ignore",
                                        "Yes",    "No", "Close",  "Help",  "NoToAll", "YesToAll"};
    if (pResult >= drNone && pResult <= drYesToAll)
        return QString::fromLatin1(names[pResult]);
    // A number outside the enum is shown as digits, which keeps this usable inside error texts
    // such as the one in DialogResultToMsgDlgButton.
    return QString::number(int(pResult));
}

TMsgDlgBtn DialogResultToMsgDlgButton(TKovDialogResult pResult)
{
    switch (pResult) {
    case drNone:
        return mbAll; // never among the shown buttons: no default
    case drOk:
        return mbOK;
    case drCancel:
        return mbCancel;
    case drRetry:
        return mbRetry;
    case drAbort:
        return mbAbort;
    case drIgnore:
        return mbIgnore;
    case drYes:
        return mbYes;
    case drNo:
        return mbNo;
    case drClose:
        return mbClose;
    case drHelp:
        return mbHelp;
    case drNoToAll:
        return mbNoToAll;
    case drYesToAll:
        return mbYesToAll;
    }
    raiseUnknown(QStringLiteral("TKovDialogResult"), pResult,
                 QStringLiteral("Cannot convert button \"%1\" to TMsgDlgBtn. Not a known tpye.")
                     .arg(DialogResultName(pResult)));
}

TModalResult MsgDlgButtonModalResult(TMsgDlgBtn pButton)
{
    // Indexed by the button, so the order must follow TMsgDlgBtn: mbOK is 2 and finds mrOk, whose
    // value is 1. There is no range check; pButton must be one of the enumerators.
    static const TModalResult results[] = {mrYes,   mrNo,      mrOk,       mrCancel, mrAbort, mrRetry,
                                           mrIgnore, mrAll,    mrNoToAll, mrYesToAll, mrHelp, mrClose};
    return results[pButton];
}

TTaskDialogCommonButtons DialogButtonsToCommonButtons(TKovDialogButtons pButtons)
{
    // Only these six exist as common buttons; others are dropped, so {dbYes, dbAbort} gives
    // {tcbYes}.
    static const struct {
        TKovDialogButton from;
        TTaskDialogCommonButton to;
    } map[] = {{dbOk, tcbOk}, {dbYes, tcbYes}, {dbNo, tcbNo}, {dbCancel, tcbCancel}, {dbRetry, tcbRetry}, {dbClose, tcbClose}};
    TTaskDialogCommonButtons result;
    for (const auto& m : map)
        if (pButtons.Contains(m.from))
            result.Include(m.to);
    return result;
}

TModalResult CommonButtonModalResult(TTaskDialogCommonButton pButton)
{
    // In the order of TTaskDialogCommonButton, again without a range check: tcbClose is 5 and
    // finds mrClose.
    static const TModalResult results[] = {mrOk, mrYes, mrNo, mrCancel, mrRetry, mrClose};
    return results[pButton];
}

// The numbers returned here are the ones TaskDialogIconPicture reads, so both switches must change
// together. For example, diStop gives 2 and then the Error picture, while diShieldOk gives 106 and
// then ShieldOk.
int DialogIconToTaskDialogIcon(TKovDialogIcon pIcon)
{
    switch (pIcon) {
    case diHand:
    case diError:
    case diStop:
        return 2;
    case diWarning:
    case diExclamation:
        return 1;
    case diInformation:
    case diAsterisk:
        return 3;
    case diShield:
        return 4;
    case diQuestion:
        return 99;
    case diShieldError:
        return 105;
    case diShieldOk:
        return 106;
    case diShieldWarning:
        return 107;
    case diBlank:
    case diUser:
        break;
    }
    // diBlank and diUser end here, and 0 becomes the picture None.
    return 0;
}

// Stricter than DialogIconToTaskDialogIcon: diHand, diStop, diExclamation, diAsterisk and diUser
// raise here although that function accepts them. The four shield icons all become cdiShield, so
// their difference is lost on this display.
TComponentDialogIcon DialogIconToComponentIcon(TKovDialogIcon pIcon)
{
    switch (pIcon) {
    case diBlank:
        return cdiBlank;
    case diWarning:
        return cdiWarning;
    case diQuestion:
        return cdiQuestion;
    case diError:
        return cdiError;
    case diInformation:
        return cdiInformation;
    case diShield:
    case diShieldError:
    case diShieldOk:
    case diShieldWarning:
        return cdiShield;
    default:
        raiseUnknown(QStringLiteral("TKovDialogIcon"), pIcon, QStringLiteral("TKovDialogIcon not known"));
    }
}

// Numbers not listed give no picture instead of raising.
TDialogPicture TaskDialogIconPicture(int pTaskDialogIcon)
{
    switch (pTaskDialogIcon) {
    case 1:
        return TDialogPicture::Warning;
    case 2:
        return TDialogPicture::Error;
    case 3:
        return TDialogPicture::Information;
    case 4:
        return TDialogPicture::Shield;
    case 99:
        return TDialogPicture::Question;
    case 105:
        return TDialogPicture::ShieldError;
    case 106:
        return TDialogPicture::ShieldOk;
    case 107:
        return TDialogPicture::ShieldWarning;
    default:
        return TDialogPicture::None;
    }
}

TDialogPicture ComponentIconPicture(TComponentDialogIcon pIcon)
{
    switch (pIcon) {
    case cdiWarning:
        return TDialogPicture::Warning;
    case cdiQuestion:
        return TDialogPicture::Question;
    case cdiError:
        return TDialogPicture::Error;
    case cdiInformation:
        return TDialogPicture::Information;
    case cdiShield:
        return TDialogPicture::Shield;
    case cdiBlank:
        break;
    }
    return TDialogPicture::None;
}

// A confirmation shows the question picture; a custom type shows none.
TDialogPicture MsgDlgTypePicture(TMsgDlgType pType)
{
    switch (pType) {
    case mtWarning:
        return TDialogPicture::Warning;
    case mtError:
        return TDialogPicture::Error;
    case mtInformation:
        return TDialogPicture::Information;
    case mtConfirmation:
        return TDialogPicture::Question;
    case mtCustom:
        break;
    }
    return TDialogPicture::None;
}

// The default is 1, so dtConfirmation and dtCustom get the same event type as dtError.
quint32 DialogTypeEventType(TKovDialogType pType)
{
    switch (pType) {
    case TKovDialogType::dtWarning:
        return 2;
    case TKovDialogType::dtInformation:
        return 4;
    default:
        return 1;
    }
}

// Here the default is 4, unlike in DialogTypeEventType: only diWarning and diError themselves
// stand out, and diStop or diExclamation count as information.
quint32 DialogIconEventType(TKovDialogIcon pIcon)
{
    switch (pIcon) {
    case diWarning:
        return 2;
    case diError:
        return 1;
    default:
        return 4;
    }
}
