#!/usr/bin/python3
"""Reads the application manifest back from the programs we ship and checks what
Windows decides by it: the execution level, the supported systems (7 to 11), system
DPI awareness, and no dependency on the newer common controls.

    check_manifests.py BUILD_DIR
"""
import sys
import xml.etree.ElementTree as ET

try:
    import pefile
except ImportError:
    sys.exit("python3-pefile is missing (run scripts/bootstrap.sh)")

RT_MANIFEST = 24
CREATEPROCESS_MANIFEST = 1
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPAT = "{urn:schemas-microsoft-com:compatibility.v1}"
DPI_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
DPI_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}
PROGRAMS = {"setup.exe": "highestAvailable", "archiver.exe": "asInvoker"}


def manifests(path):
    """(name id, bytes) of every RT_MANIFEST resource of the file."""
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories([pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    found = []
    resources = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for kind in resources.entries if resources else []:
        if kind.id != RT_MANIFEST:
            continue
        for name in kind.directory.entries:
            for language in name.directory.entries:
                data = language.data.struct
                found.append((name.id, pe.get_data(data.OffsetToData, data.Size)))
    return found


def problems(path, level):
    found = manifests(path)
    if len(found) != 1 or found[0][0] != CREATEPROCESS_MANIFEST:
        return [f"{len(found)} manifests (ids {[n for n, _ in found]}), expected one with id 1"]
    root = ET.fromstring(found[0][1])
    out = []
    if root.tag != ASM_V1 + "assembly":
        out.append(f"root element {root.tag}")
    levels = root.findall(f".//{ASM_V3}requestedExecutionLevel")
    if [(e.get("level"), e.get("uiAccess")) for e in levels] != [(level, "false")]:
        out.append(f"execution level {[e.attrib for e in levels]}, expected {level}")
    systems = {e.get("Id") for e in root.findall(f".//{COMPAT}supportedOS")}
    for guid, name in SUPPORTED_OS.items():
        if guid not in systems:
            out.append(f"{name} is not among the supported systems")
    aware = [e.text for e in root.findall(f".//{DPI_2005}dpiAware")]
    awareness = [e.text for e in root.findall(f".//{DPI_2016}dpiAwareness")]
    if aware != ["true"] or awareness != ["system"]:
        out.append(f"DPI awareness {aware} {awareness}, expected system")
    for dependency in root.iter(ASM_V1 + "assemblyIdentity"):
        if dependency.get("name", "").lower() == "microsoft.windows.common-controls":
            out.append("it asks for the newer common controls")
    return out


def main():
    build = sys.argv[1]
    failed = False
    for program, level in PROGRAMS.items():
        path = f"{build}/{program}"
        try:
            found = problems(path, level)
        except (OSError, pefile.PEFormatError, ET.ParseError) as error:
            found = [str(error)]
        for problem in found:
            print(f"{path}: {problem}")
        failed |= bool(found)
        if not found:
            print(f"{path}: manifest with {level}, Windows 7 to 11, system DPI awareness")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
