// What the wizard tells the user about an installation that was undone or refused,
// in Czech (code page 1250).
#pragma once

// The run stopped and everything it did was undone.
inline constexpr char kRolledBackText[] =
    "Instalace nebyla dokon\350ena. V\232echny jej\355 zm\354ny byly vr\341ceny, na po\350\355ta\350i nebylo nic "
    "zm\354n\354no.";
// The run stopped and some of what it did could not be undone; the list follows.
inline constexpr char kPartlyRolledBackText[] =
    "Instalace nebyla dokon\350ena. N\354kter\351 jej\355 zm\354ny se nepoda\370ilo vr\341tit:";
// At start: an earlier run was cut short (the process ended, the power failed).
inline constexpr char kRecoveredText[] =
    "P\370edchoz\355 instalace nebyla dokon\350ena. Zm\354ny, kter\351 stihla prov\351st, byly vr\341ceny.";
inline constexpr char kPartlyRecoveredText[] =
    "P\370edchoz\355 instalace nebyla dokon\350ena. N\354kter\351 jej\355 zm\354ny se nepoda\370ilo vr\341tit:";
// At start: the record of an earlier run cannot be trusted, so nothing was undone.
inline constexpr char kDamagedJournalText[] =
    "P\370edchoz\355 instalace nebyla dokon\350ena a jej\355 z\341znam je po\232kozen\375; jej\355 zm\354ny nebyly "
    "vr\341ceny:";
// At start: a finished run's clean-up, some of which could not be done.
inline constexpr char kPartlyCleanedUpText[] =
    "P\370edchoz\355 instalace byla dokon\350ena, ale n\354kter\351 jej\355 pomocn\351 soubory nelze odstranit:";
// Before the run: no trusted place for the journal; the installation goes on.
inline constexpr char kNoJournalText[] =
    "Pr\371b\354h instalace nelze zaznamenat, a proto ji nebude mo\236n\351 vr\341tit zp\354t, pokud bude "
    "p\370eru\232ena. Instalace bude pokra\350ovat.";
