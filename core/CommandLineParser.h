#pragma once

#include "Exceptions.h"
#include "KovTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Command lines of the programs.
//
// A switch is a parameter that starts with a switch indicator ("-" or "/")
// followed by its name; names are compared without regard to letter case; a
// value is the next parameter, with one pair of enclosing double quotes
// removed. Because absolute paths start with "/" here, a parameter is taken
// for a registered switch only when it is not an existing path: "/tmp" stays
// a folder even for a program that registers a switch "TMP" (write "-TMP" for
// the switch then), and a "/" parameter whose name is not registered is a
// path, a file or an unknown parameter, never a switch.

enum TTimeMoment { tmInitialize, tmCreate, tmShow, tmHide, tmDestroy, tmFinalize };
using TTimeMoments = TEnumSet<TTimeMoment>;

enum TValueExpected { veYes, veNo, veOptional };

class ICommandLineItem;
using ICommandLineItemPtr = std::shared_ptr<ICommandLineItem>;
using TCommandLineItemList = QList<ICommandLineItemPtr>;

using TParameterCommand = std::function<void(const ICommandLineItemPtr&)>;
using TValidateEvent = std::function<bool(const ICommandLineItemPtr&)>;
// The parameter text and its position on the command line.
using TCommandLineEvent = std::function<void(const QString&, int)>;

class ECommandLineParserException : public Exception {
public:
    using Exception::Exception;
};

// Carries the exit code the program ends with: 87 for a switch in the wrong
// place, 160 for a missing or invalid value.
class ECommandLineParserCriticalException : public ECommandLineParserException {
public:
    ECommandLineParserCriticalException(const QString& message, int exitCode);
    int ExitCode() const { return fExitCode; }

private:
    int fExitCode;
};

// One registered switch, with what the current walk bound to it.
class ICommandLineItem {
public:
    virtual ~ICommandLineItem() = default;
    virtual TTimeMoments GetTimeMoments() const = 0;
    virtual QString GetParameter() const = 0;
    virtual QString GetValue() const = 0;
    virtual int GetPosition() const = 0;
    virtual TValueExpected GetHasValue() const = 0;
    virtual bool GetIsParent() const = 0;
    // Child switches bound after a parent in the current walk; always empty
    // for a child switch.
    virtual TCommandLineItemList GetChildren() const = 0;
    virtual TParameterCommand GetCommand() const = 0;
    virtual bool GetWasOptionalValueUsed() const = 0;
    virtual TValidateEvent GetValidate() const = 0;
    virtual void SetTimeMoments(const TTimeMoments& value) = 0;
    virtual void SetParameter(const QString& value) = 0;
    virtual void SetValue(const QString& value) = 0;
    virtual void SetPosition(int value) = 0;
    virtual void SetHasValue(TValueExpected value) = 0;
    virtual void SetIsParent(bool value) = 0;
    virtual void SetChildren(const TCommandLineItemList& value) = 0;
    virtual void SetCommand(const TParameterCommand& value) = 0;
    // A command sets false to say it did not use an optional value; the
    // value is then reported as a plain parameter.
    virtual void SetWasOptionalValueUsed(bool value) = 0;
    virtual void SetValidate(const TValidateEvent& value) = 0;
};

class TCommandLineItem : public ICommandLineItem {
public:
    TCommandLineItem(const QString& parameter, const TParameterCommand& command, const TTimeMoments& moments,
                     TValueExpected hasValue, bool isParent, const TValidateEvent& validate);

    TTimeMoments GetTimeMoments() const override { return fTimeMoments; }
    QString GetParameter() const override { return fParameter; }
    QString GetValue() const override { return fValue; }
    int GetPosition() const override { return fPosition; }
    TValueExpected GetHasValue() const override { return fHasValue; }
    bool GetIsParent() const override { return fIsParent; }
    TCommandLineItemList GetChildren() const override { return fChildren; }
    TParameterCommand GetCommand() const override { return fCommand; }
    bool GetWasOptionalValueUsed() const override { return fWasOptionalValueUsed; }
    TValidateEvent GetValidate() const override { return fValidate; }
    void SetTimeMoments(const TTimeMoments& value) override { fTimeMoments = value; }
    void SetParameter(const QString& value) override { fParameter = value; }
    void SetValue(const QString& value) override { fValue = value; }
    void SetPosition(int value) override { fPosition = value; }
    void SetHasValue(TValueExpected value) override { fHasValue = value; }
    void SetIsParent(bool value) override { fIsParent = value; }
    void SetChildren(const TCommandLineItemList& value) override;
    void SetCommand(const TParameterCommand& value) override { fCommand = value; }
    void SetWasOptionalValueUsed(bool value) override { fWasOptionalValueUsed = value; }
    void SetValidate(const TValidateEvent& value) override { fValidate = value; }

private:
    TTimeMoments fTimeMoments;
    QString fParameter;
    QString fValue;
    int fPosition = -1;
    TValueExpected fHasValue;
    bool fIsParent;
    TCommandLineItemList fChildren;
    TParameterCommand fCommand;
    bool fWasOptionalValueUsed = true;
    TValidateEvent fValidate;
};

class ICommandLineParser {
public:
    virtual ~ICommandLineParser() = default;
    // Appends a switch (name without indicator). A switch acting at
    // tmInitialize is looked for and run at once.
    virtual void RegisterCmdLineSwitch(const QString& name, const TParameterCommand& command,
                                       const TTimeMoments& moments, TValueExpected hasValue, bool isParent,
                                       const TValidateEvent& validate = TValidateEvent()) = 0;
    virtual void RegisterCmdLineSwitch(const QStringList& names, const TParameterCommand& command,
                                       const TTimeMoments& moments, TValueExpected hasValue, bool isParent,
                                       const TValidateEvent& validate = TValidateEvent()) = 0;
    // Walks the command line and runs the switches acting at this moment;
    // their exceptions (ECommandLineParserCriticalException among them) pass
    // to the caller.
    virtual void FireMoment(TTimeMoment moment) = 0;
    virtual void SetOnParameterNotKnown(const TCommandLineEvent& event) = 0;
    virtual void SetOnFileFound(const TCommandLineEvent& event) = 0;
    virtual void SetOnFolderFound(const TCommandLineEvent& event) = 0;
    // The first characters that mark a switch, one character each ("-/").
    virtual QString GetSwitchIndicators() const = 0;
    virtual void SetSwitchIndicators(const QString& indicators) = 0;
};
using ICommandLineParserPtr = std::shared_ptr<ICommandLineParser>;

class TKovCommandLineParser : public ICommandLineParser {
public:
    // The process's command line.
    TKovCommandLineParser();
    // A command line of its own; index 0 is the program.
    explicit TKovCommandLineParser(const QStringList& parameters);

    void RegisterCmdLineSwitch(const QString& name, const TParameterCommand& command,
                               const TTimeMoments& moments, TValueExpected hasValue, bool isParent,
                               const TValidateEvent& validate = TValidateEvent()) override;
    void RegisterCmdLineSwitch(const QStringList& names, const TParameterCommand& command,
                               const TTimeMoments& moments, TValueExpected hasValue, bool isParent,
                               const TValidateEvent& validate = TValidateEvent()) override;
    void FireMoment(TTimeMoment moment) override;
    void SetOnParameterNotKnown(const TCommandLineEvent& event) override { fOnParameterNotKnown = event; }
    void SetOnFileFound(const TCommandLineEvent& event) override { fOnFileFound = event; }
    void SetOnFolderFound(const TCommandLineEvent& event) override { fOnFolderFound = event; }
    QString GetSwitchIndicators() const override { return fSwitchIndicators; }
    void SetSwitchIndicators(const QString& indicators) override { fSwitchIndicators = indicators; }

private:
    ICommandLineItemPtr MatchSwitch(int index, const ICommandLineItemPtr& only) const;
    int ValueEnd(const ICommandLineItemPtr& item, int index, const ICommandLineItemPtr& only,
                 bool bind) const;
    int CollectChildren(const ICommandLineItemPtr& parent, int index) const;
    void ReportPlain(const QString& parameter, int position) const;
    void ReportUnusedOptionalValues(const ICommandLineItemPtr& item) const;
    void ProcessAtInitialize(const ICommandLineItemPtr& item);

    QStringList fParameters;
    TCommandLineItemList fItems;
    QString fSwitchIndicators = QStringLiteral("-/");
    TCommandLineEvent fOnParameterNotKnown;
    TCommandLineEvent fOnFileFound;
    TCommandLineEvent fOnFolderFound;
};

// Lookups on the process's command line and the standard switches of every
// program.
class TCommandLineParser {
public:
    TCommandLineParser() = delete;

    // Run once at program start. "/SETADMINFLAG" file, "/SHORTDATEFORMAT"
    // format, "/USERNAME" name ["/PASSWORD" password], then the e-mail
    // switches. True when the program is to end now instead of starting
    // (after "/SETADMINFLAG", or when a mail given on the command line was
    // handed over).
    static bool HandleStandardOptions();

    // The parameter at the index as it reached the program (index 0 is the
    // program); empty beyond the end.
    static QString ParamStrWithQuotes(int index);
    // The parameter at the index is "/" or "-" followed by the name (any case).
    static bool IsSwitch(int index, const QString& name);
    // True when a parameter, from its second character on, equals the name
    // (any case); its first character is not examined. The text is split at
    // blanks, a double-quoted part being one parameter; an empty text means
    // the process's parameters (without the program).
    static bool FindSwitch(const QString& name, const QString& commandLine = QString());
    static bool FindSwitch(const QString& name, const QStringList& parameters);
    // The parameter after the first one FindSwitch matches, one pair of
    // enclosing quotes removed; empty when the switch is missing or last.
    static QString FindPathAfterSwitch(const QString& name, const QString& commandLine = QString());
    static QString FindPathAfterSwitch(const QString& name, const QStringList& parameters);
    // "true"/"1" and "false"/"0" (any case) after the switch set the value
    // and give true; anything else leaves it and gives false.
    static bool FindBooleanValueAfterSwitch(const QString& name, bool& value,
                                            const QString& commandLine = QString());

    // The process's parameters, index 0 the program. Read at first use from
    // the application (or /proc/self/cmdline); start-up code and tests may set them.
    static QStringList Parameters();
    static void SetParameters(const QStringList& parameters);
    // The program's parser on the process's parameters, created at first use.
    static ICommandLineParserPtr Instance();
    // The exit code a critical error at tmInitialize asked the program to end
    // with; 0 when none.
    static int ExitCode();
    static void SetExitCode(int exitCode);

    // What "/SETADMINFLAG" does to an existing shortcut file. Shortcuts here
    // are symbolic links and carry no such mark, so by default the file is
    // left as it is (and that is logged); a layer that has such a mark
    // installs its own.
    static std::function<void(const QString& shortcutPath)> OnSetShortcutRunAsAdministrator;
    // Logs the "/USERNAME" user on and keeps the token; 0 or an error number.
    // The password never reaches a log. The file-system layer installs its
    // log-on at start (TCoreStartup); none: the user is not logged on.
    static std::function<quint32(const QString& userName, const QString& password)> SupplyUser;
    // Handles the e-mail switches of the parameters; true when a mail given on
    // the command line was handed over. Installed by the programs' start (the
    // mail library sits above this one); none: the e-mail switches do nothing.
    static std::function<bool(const QStringList& parameters)> HandleMailOptions;
};
