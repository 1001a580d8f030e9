// The wizard window as it is stored: every control with its place, size, texts and
// settings, and the events bound to it.
#include "app/wizard_form.h"

#include "app/executable_folder.h"
#include "app/forms/application.h"
#include "app/resource_names.h"
#include "app/setup_run.h"

// WinMain sets this only after the constructor has returned, so code run from FormCreate cannot
// count on it. It owns nothing; the unique_ptr in WinMain does.
TForm1* Form1 = nullptr;

namespace {

TFont Bold(TFont font) {
    font.Bold = true;
    return font;
}

}  // namespace

// The order matters: the controls must exist before FormCreate, which reads the script, and the
// command line comes last so that its answers win. They are applied even when FormCreate has
// thrown.
TForm1::TForm1(TSetupRun& run) : TGradientForm(false), run_(run) {
    SetCaption("Instalace v 2.0");
    SetGradientStartColor(clBlue);
    SetClientSize(455, 312);
    SetPosition(TPosition::poScreenCenter);
    SetIcon(kApplicationIconResource);
    CreateControls();
    CreateComponents();
    // An exception in FormCreate is shown, and the window is made all the same.
    try {
        FormCreate();
    } catch (const std::exception& e) {
        NoteScriptFailure("the install script " + ExecutableFolder() + "install.ini cannot be read: " + e.what());
        if (!run_.Unattended()) Application.HandleException();
    } catch (...) {
        NoteScriptFailure("the install script " + ExecutableFolder() + "install.ini cannot be read");
        if (!run_.Unattended()) Application.HandleException();
    }
    // The command line answers the folder page in place of the script and the
    // stored settings.
    const TSetupOptions& options = run_.Options();
    // RunUnattended takes its target from Edit1, so /DIR has to be put there before it runs. It
    // reads Overwrite and NoIcons from the options themselves, not from the boxes. Both switches
    // work one way only: without them the boxes keep their earlier state.
    if (options.Dir) Edit1->SetText(*options.Dir);
    if (options.Overwrite) CheckBox1->SetChecked(true);
    if (options.NoIcons) CheckBox2->SetChecked(false);
}

// FormDestroy runs here while the form's members still exist; they and the base class are torn
// down after this body.
TForm1::~TForm1() { FormDestroy(); }

// Positions are fixed pixel values that count on the 455 by 312 client area. Bevel1, for example,
// reaches 10 + 439 = 449 across and 8 + 298 = 306 down, which leaves 6 pixels at the right and at
// the bottom.
void TForm1::CreateControls() {
    Bevel1 = new TBevel(this);
    Bevel1->SetBounds(10, 8, 439, 298);

    NetGradient1 = new TNetGradient(this);
    NetGradient1->SetBounds(142, 19, 303, 33);
    NetGradient1->SetColors(clGray, clBtnFace);
    NetGradient1->SetFont(TFont{"Tahoma", 19, true, false, clWhite, EASTEUROPE_CHARSET});
    NetGradient1->SetTextOffset(12, 5);
    NetGradient1->SetCaption("Varnel HTML Editor");

    Panel1 = new TPanel(this);
    Panel1->SetBounds(16, 16, 120, 249);
    Panel1->SetBevels(TBevelCut::bvRaised, TBevelCut::bvLowered);
    Image1 = new TImage(Panel1);
    // Taken after SetBevels, so that the picture is fitted to the panel with its bevels in place.
    RECT inner = Panel1->InnerRect();
    Image1->SetBounds(inner.left, inner.top, inner.right - inner.left, inner.bottom - inner.top);
    Image1->LoadBitmap(kSidePictureResource);
    Image1->OnDblClick = [this](TControl* sender) { Image1DblClick(sender); };

    Notebook1 = new TNotebook(this, {kPageInformace, kPageCesta, kPageKopirka, kPageFinish});
    Notebook1->SetBounds(144, 56, 297, 209);
    CreatePages();
    // Bound after CreatePages, so that filling the pages cannot call the handler while the buttons
    // below do not exist yet.
    Notebook1->OnPageChanged = [this](TControl* sender) { Notebook1PageChanged(sender); };

    Button3 = new TButton(this);
    Button3->SetBounds(32, 272, 89, 25);
    Button3->SetCaption("Konec");
    Button3->OnClick = [this](TControl* sender) { Button3Click(sender); };

    Button2 = new TButton(this);
    Button2->SetBounds(256, 272, 89, 25);
    // The literal is split after the byte F8 because a hex escape takes in every hex digit that
    // follows it, and the next letters, e and d, are such digits. Other captions here are split
    // for the same reason.
    Button2->SetCaption("<<  P\xF8" "edchoz\xED ");
    Button2->SetEnabled(false);
    Button2->OnClick = [this](TControl* sender) { Button2Click(sender); };

    Button1 = new TButton(this);
    Button1->SetBounds(344, 272, 89, 25);
    Button1->SetCaption("Dal\x9A\xED  >>");
    Button1->SetFont(Bold(Font()));
    Button1->SetDefault(true);
    Button1->OnClick = [this](TControl* sender) { Button1Click(sender); };

    ListBox1 = new TListBox(this);
    ListBox1->SetVisible(false);
    ListBox1->SetBounds(175, 270, 16, 17);

    SetActiveControl(Button1);
}

void TForm1::CreatePages() {
    TPage* informace = Notebook1->Page(kPageInformace);
    Memo1 = new TMemo(informace, TMemoStyle{false, true, true});
    Memo1->SetBounds(8, 8, 281, 163);
    Memo1->SetColor(clBtnFace);
    Label4 = new TLabel(informace);
    Label4->SetCaption("Aktualizace hledejte na  WWW");
    // The caption is set first, so that Width and Height are those of the text and this call only
    // moves the label.
    Label4->SetBounds(80, 175, Label4->Width(), Label4->Height());
    Label3 = new TLinkLabel(informace);
    Label3->SetAutoSize(false);
    Label3->SetBounds(70, 190, 170, 13);
    Label3->SetCaption("http://www.varnel.cz");
    Label3->OnClick = [this](TControl* sender) { Label3Click(sender); };

    TPage* cesta = Notebook1->Page(kPageCesta);
    Bevel2 = new TBevel(cesta);
    Bevel2->SetBounds(5, 5, 286, 196);
    Label1 = new TLabel(cesta);
    Label1->SetCaption("Vyberte cestu kam chcete program nainstalovat");
    Label1->SetBounds(8, 45, Label1->Width(), Label1->Height());
    Edit1 = new TEdit(cesta);
    Edit1->SetBounds(8, 64, 279, 21);
    BitBtn1 = new TBitBtn(cesta);
    BitBtn1->SetBounds(205, 90, 81, 21);
    BitBtn1->SetCaption("Zm\xECnit ...");
    BitBtn1->LoadGlyph(kChangeGlyphResource);
    BitBtn1->OnClick = [this](TControl* sender) { Button4Click(sender); };
    CheckBox1 = new TCheckBox(cesta);
    CheckBox1->SetCaption("P\xF8" "epsat existuj\xED" "c\xED soubory");
    CheckBox1->PlaceAt(40, 135);
    CheckBox1->SetChecked(false);
    CheckBox2 = new TCheckBox(cesta);
    CheckBox2->SetCaption("Vytvo\xF8it z\xE1stupce v nab\xED" "dce start");
    CheckBox2->PlaceAt(40, 160);
    CheckBox2->SetChecked(true);

    TPage* kopirka = Notebook1->Page(kPageKopirka);
    Memo2 = new TMemo(kopirka, TMemoStyle{true, false, false});
    Memo2->SetBounds(8, 8, 281, 119);
    Memo2->SetColor(clBtnFace);
    Label2 = new TLabel(kopirka);
    Label2->SetCaption("Status instalace");
    Label2->SetBounds(16, 131, Label2->Width(), Label2->Height());
    // ProgressBar1 is a label, so it shows text. With automatic sizing off it keeps its 265 by 25
    // box whatever the text is.
    ProgressBar1 = new TLabel(kopirka);
    ProgressBar1->SetAutoSize(false);
    ProgressBar1->SetFont(TFont{"MS Sans Serif", 13, true, false, clWindowText, DEFAULT_CHARSET});
    ProgressBar1->SetBounds(21, 152, 265, 25);
    Gauge1 = new TGauge(kopirka);
    Gauge1->SetBounds(9, 186, 280, 16);

    TPage* finish = Notebook1->Page(kPageFinish);
    Memo3 = new TMemo(finish, TMemoStyle{false, true, true});
    Memo3->SetBounds(8, 8, 281, 161);
    Memo3->SetColor(clBtnFace);
    // The two buttons share the strip under Memo3, which ends at 8 + 161 = 169. Button5 ends at 16
    // + 129 = 145 and Button6 starts at 152, so widening either one means moving the other.
    Button5 = new TButton(finish);
    Button5->SetBounds(16, 176, 129, 25);
    Button5->SetCaption("E-Mail");
    Button6 = new TButton(finish);
    Button6->SetBounds(152, 176, 131, 25);
    Button6->SetCaption("Homepage");
}
