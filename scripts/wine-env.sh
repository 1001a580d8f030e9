# Sourced by the scripts that run Windows programs: 64-bit Wine in the Czech locale,
# quiet, with throw-away prefixes copied from a template that is initialised once
# per user (the copy saves the ten seconds of wineboot).
#   . scripts/wine-env.sh
#   varnel_wine_env; prefix=$(varnel_wine_new_prefix); WINEPREFIX=$prefix "$varnel_wine" prog.exe

varnel_wine=/usr/lib/wine/wine64
varnel_wineserver=/usr/lib/wine/wineserver
varnel_wine_template="${TMPDIR:-/tmp}/varnel-wine-template-$(id -u)"

varnel_wine_check() {
    [ -x "$varnel_wine" ] || { echo "wine: $varnel_wine not found (run scripts/bootstrap.sh)" >&2; return 127; }
}

varnel_wine_env() {
    export LANG=cs_CZ.UTF-8 LC_ALL=cs_CZ.UTF-8
    export WINEDEBUG=${WINEDEBUG:--all}
    export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
}

varnel_wine_init_template() {
    local lock="$varnel_wine_template.lock"
    exec 9>"$lock"
    flock 9
    if [ ! -f "$varnel_wine_template/.ready" ]; then
        rm -rf "$varnel_wine_template"
        WINEPREFIX="$varnel_wine_template" "$varnel_wine" wineboot -i >/dev/null 2>&1
        WINEPREFIX="$varnel_wine_template" "$varnel_wineserver" -w
        touch "$varnel_wine_template/.ready"
    fi
    flock -u 9
    exec 9>&-
}

# Prints the path of a fresh prefix (a copy of the template); the caller removes it.
varnel_wine_new_prefix() {
    varnel_wine_init_template
    local prefix
    prefix=$(mktemp -d "${TMPDIR:-/tmp}/varnel-wine.XXXXXX") || return 1
    cp -a "$varnel_wine_template/." "$prefix/"
    echo "$prefix"
}

# Makes Wine draw the windows' frames and title bars itself instead of leaving them
# to a window manager (there is none on a virtual display, and the wizard paints its
# own title bar). Call before the prefix's wineserver starts.
varnel_wine_own_frames() {
    local prefix=$1
    printf '\n[Software\\\\Wine\\\\X11 Driver] 1700000000\n"Decorated"="N"\n' >>"$prefix/user.reg"
}

# Wine's own fonts (MS Sans Serif, Tahoma, Marlett for the title bar buttons) are
# copied into a prefix when it is initialised; a template made before the fonts were
# installed lacks them. Copies them into the prefix when they are missing there.
varnel_wine_fonts() {
    local prefix=$1 fonts=/usr/share/wine/fonts
    [ -f "$fonts/marlett.ttf" ] || return 0
    [ -f "$prefix/drive_c/windows/Fonts/marlett.ttf" ] && return 0
    mkdir -p "$prefix/drive_c/windows/Fonts"
    cp -n "$fonts"/* "$prefix/drive_c/windows/Fonts/"
}
