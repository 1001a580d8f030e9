#!/usr/bin/env python3
"""Writes the sample product for the wizard, with exact bytes.

  make_sample.py install-ini FILE [--line-end crlf|lf] [--web ADDRESS]
                                  [--target FOLDER] [--archive NAME]
                                  [--product NAME]
      the install script: Czech texts in code page 1250, CR LF line ends
  make_sample.py payload DIR
      the files an installation delivers: varnel.exe, ctimne.txt,
      "Co je nového.html", uninstall.exe, uninstal.log
"""
import argparse
import os

SEPARATOR = "$$$*$$$"


def install_ini_lines(web, target, archive, product):
    return [
        "; Instala\u010dn\u00ed skript Varnel HTML Editoru",
        "Instalace Varnel HTML Editoru 2.0",
        SEPARATOR,
        product,
        web,
        archive,
        "; verze skriptu 1",
        "; konec hlavi\u010dky",
        # Section 1: the first page.
        "V\u00edtejte v instalaci programu Varnel HTML Editor 2.0.",
        "",
        "Varnel je p\u0159\u00edjemn\u00fd editor str\u00e1nek HTML se zv\u00fdraz\u0148ov\u00e1n\u00edm "
        "syntaxe, n\u00e1hledem a kontrolou odkaz\u016f.",
        "",
        "P\u0159ed instalac\u00ed ukon\u010dete v\u0161echny spu\u0161t\u011bn\u00e9 programy. "
        "Pokra\u010dujte tla\u010d\u00edtkem Dal\u0161\u00ed.",
        SEPARATOR,
        # Section 2: the copying page.
        "Prob\u00edh\u00e1 kop\u00edrov\u00e1n\u00ed soubor\u016f do c\u00edlov\u00e9 slo\u017eky.",
        "Chvilku strpen\u00ed, pros\u00edm.",
        SEPARATOR,
        # Section 3: the last page.
        "Instalace byla \u00fasp\u011b\u0161n\u011b dokon\u010dena.",
        "",
        "Program spust\u00edte z nab\u00eddky Start, skupina Varnel HTML Editor.",
        "D\u011bkujeme, \u017ee jste si vybrali n\u00e1\u0161 editor.",
        SEPARATOR,
        "TRUE",
        SEPARATOR,
        "TRUE",
        SEPARATOR,
        target,
        SEPARATOR,
    ]


def write_install_ini(path, line_end, web, target, archive, product):
    end = "\r\n" if line_end == "crlf" else "\n"
    text = "".join(line + end for line in install_ini_lines(web, target, archive, product))
    with open(path, "wb") as f:
        f.write(text.encode("cp1250"))


def write_payload(folder):
    os.makedirs(folder, exist_ok=True)
    files = {
        # Any small file stands in for the editor itself.
        "varnel.exe": b"MZ" + b"\0" * 62 + "Varnel HTML Editor (uk\u00e1zka)\r\n".encode("cp1250"),
        "ctimne.txt": "P\u0159e\u010dti si!\r\n\r\nVarnel HTML Editor 2.0 - uk\u00e1zkov\u00e1 instalace.\r\n".encode("cp1250"),
        "Co je nov\u00e9ho.html": ("<html><head><meta charset=\"windows-1250\"><title>Co je nov\u00e9ho</title></head>"
                                  "<body><h1>Co je nov\u00e9ho ve verzi 2.0</h1><ul><li>Rychlej\u0161\u00ed "
                                  "zv\u00fdraz\u0148ov\u00e1n\u00ed syntaxe</li><li>Kontrola odkaz\u016f</li>"
                                  "</ul></body></html>\r\n").encode("cp1250"),
        "uninstall.exe": b"MZ" + b"\0" * 62 + b"uninstaller stand-in\r\n",
        "uninstal.log": "C:\\Program Files\\Varnel\\\r\nvarnel.exe\r\nctimne.txt\r\nCo je nov\u00e9ho.html\r\n"
                        "uninstall.exe\r\n".encode("cp1250"),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="what", required=True)
    ini = sub.add_parser("install-ini")
    ini.add_argument("file")
    ini.add_argument("--line-end", choices=["crlf", "lf"], default="crlf")
    ini.add_argument("--web", default="http://www.varnel.cz")
    ini.add_argument("--target", default="C:\\Program Files\\Varnel")
    ini.add_argument("--archive", default="varnel.arc")
    ini.add_argument("--product", default="Varnel HTML Editor 2.0")
    payload = sub.add_parser("payload")
    payload.add_argument("dir")
    args = parser.parse_args()
    if args.what == "install-ini":
        write_install_ini(args.file, args.line_end, args.web, args.target, args.archive, args.product)
    else:
        write_payload(args.dir)


if __name__ == "__main__":
    main()
