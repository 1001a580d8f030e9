// The wizard window: a banner, the side picture, four pages of which one shows at a
// time, and the buttons End, Back and Next.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/forms/bevel.h"
#include "app/forms/bit_btn.h"
#include "app/forms/button.h"
#include "app/forms/check_box.h"
#include "app/forms/edit.h"
#include "app/forms/gauge.h"
#include "app/forms/gradient_form.h"
#include "app/forms/image.h"
#include "app/forms/label.h"
#include "app/forms/link_label.h"
#include "app/forms/list_box.h"
#include "app/forms/memo.h"
#include "app/forms/net_gradient.h"
#include "app/forms/notebook.h"
#include "app/forms/panel.h"
#include "platform/component.h"

class TComponent;
class TExtractor;
class TBusyWindow;
class TInstallTransaction;
class TSetupRun;
class TShellLink;

class TForm1 : public TGradientForm {
public:
    // The run's options decide whether any window or question shows; its outcome
    // records how the installation ended.
    explicit TForm1(TSetupRun& run);
    ~TForm1() override;

    // Controls, named as they are stored with the window.
    TBevel* Bevel1;
    TNetGradient* NetGradient1;
    TPanel* Panel1;
    TImage* Image1;
    TNotebook* Notebook1;
    // "Informace"
    TMemo* Memo1;
    TLabel* Label4;
    TLinkLabel* Label3;
    // "Cesta"
    TBevel* Bevel2;
    TLabel* Label1;
    TEdit* Edit1;
    TBitBtn* BitBtn1;
    TCheckBox* CheckBox1;
    TCheckBox* CheckBox2;
    // "Kopirka"
    TMemo* Memo2;
    TLabel* Label2;
    TLabel* ProgressBar1;
    TGauge* Gauge1;
    // "Finish"
    TMemo* Memo3;
    TButton* Button5;
    TButton* Button6;
    // Navigation
    TButton* Button3;
    TButton* Button2;
    TButton* Button1;
    TListBox* ListBox1;
    // The stored components that are not controls, made before FormCreate runs.
    TExtractor* Extractor1 = nullptr;
    TShellLink* ShellLink1 = nullptr;

    // Set by the install script.
    std::string ProductTitle;
    std::string ArchiveFileName;

    // Reads install.ini beside the executable into the window; false when a button
    // line holds neither TRUE nor FALSE. EInOutError when the script cannot be read.
    bool ReadInstallScript();
    // The error box for a malformed script, then the request to end.
    void ReportScriptError();

    void FormCreate();
    void FormDestroy();

    // Event handlers.
    void Button1Click(TControl* Sender);
    void Button2Click(TControl* Sender);
    void Button3Click(TControl* Sender);
    void Button4Click(TControl* Sender);
    void Notebook1PageChanged(TControl* Sender);
    void Label3Click(TControl* Sender);
    void Image1DblClick(TControl* Sender);
    // The extractor's progress for the file being extracted (0 to 100).
    void Aba(TComponent* Sender, int Percent);

    // The installation without questions (/SILENT shows the copying page while it
    // runs, /VERYSILENT nothing); how it ended is in the run's outcome.
    void RunUnattended();

private:
    void CreateControls();
    void CreatePages();
    // The installation run, entered whenever the copying page becomes active; false
    // when it stopped (and was undone): the page handler then ends there, as it
    // always has when the run failed.
    bool RunInstallation();
    void CreateComponents();
    // The status line on "Kopirka", painted at once (the run pumps no messages).
    void ShowStatus(const std::string& text, bool repaintHeading);
    // Steps that both kinds of run share.
    void RewriteUninstallLog(TInstallTransaction* transaction);
    // A run that was undone: the log, then (interactive) the user is told.
    void ReportRollBack(const std::vector<std::string>& problems);
    void ShowRolledBack();
    // Through the transaction, before its commit; EInstallStep when the entry cannot
    // be written.
    void RegisterProduct(double archiveSize, TInstallTransaction& transaction);
    // The run's transaction begun, with a journal when it can have a trusted one;
    // a run without says so (a message when it is interactive) and goes on.
    void BeginTransaction(TInstallTransaction& transaction, const std::string& target, bool interactive);
    // The shortcut step, whose failures never stop the run.
    void MakeShortcuts(const std::string& target, TInstallTransaction& transaction);
    // The script's failure as the run's outcome: setup cannot start.
    void NoteScriptFailure(const std::string& reason);

    // /SILENT: the copying page shows while the run holds the thread.
    void PaintWhileUnattended();

    TSetupRun& run_;
    bool paintDuringRun_ = false;

    bool comInitialized_ = false;
    // While the installation copies: lets the window repaint between blocks.
    TBusyWindow* busy_ = nullptr;
    std::vector<std::string> rollBackProblems_;
    // Owns Extractor1 and ShellLink1.
    std::unique_ptr<TComponent> components_;
};

extern TForm1* Form1;

// Page names, compared by the handlers.
inline constexpr char kPageInformace[] = "Informace";
inline constexpr char kPageCesta[] = "Cesta";
inline constexpr char kPageKopirka[] = "Kopirka";
inline constexpr char kPageFinish[] = "Finish";
