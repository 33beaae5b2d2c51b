// The script library of the program, registered once per process: the data-access components, the type
// aliases of the Windows interface, the utility routines and the model's classes.
#include "model/KvScriptReg.h"

#include "model/KvHooks.h"
#include "model/KvScriptText.h"
#include "script/HostCall.h"

#include <chrono>
#include <thread>

using orv::script::HostCall;
using orv::script::Registry;

// Stays -1 until the first KvScriptRegistry call runs RegisterDbScriptClasses, which stores the
// class id through this variable's address.
int32_t SqliteDataBaseTypeId = -1;

namespace {

enum { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
// Enumerators count from 0, so mbYes, mbNo and mbOK are bit positions 0, 1 and 2: Ask passes
// (1<<0)|(1<<1) = 3, ShowMessage passes 1<<2 = 4.
enum { mbYes, mbNo, mbOK };
// Ask is true only when the message box returns this value; every other result gives false.
constexpr int mrYes = 6;

unsigned ButtonsOf(const orv::script::Value &v)
{
    const orv::script::SetData *set = orv::script::setOf(v);
    // A value that is not a set gives 0, no buttons; otherwise the first word of the set's bits is
    // masked.
    return set ? unsigned(set->bits[0] & 0x7ff) : 0;
}

// The system's tick count in milliseconds, 32 bits wide: differences are taken modulo 2^32.
uint32_t TickCount()
{
    using namespace std::chrono;
    // Truncation wraps every 2^32 ms; with start 0xFFFFFF00 and now 0x00000100 the unsigned
    // difference is still 0x200, that is 512 ms.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Waits while the window keeps repainting and taking input; a stop request ends the wait.
void SynSleep(HostCall &c, uint32_t seconds)
{
    const uint32_t start = TickCount();
    // In milliseconds: 3 seconds wait 3000 ms, and 0 seconds never enters the loop.
    const uint32_t wait = seconds * 1000u;
    while (uint32_t(TickCount() - start) < wait) {
        KvHooks().ProcessMessages();
        c.runtime().poll();
        // The short sleep keeps the loop from spinning a core between message passes.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace

void RegisterTypeAliases(Registry &r)
{
    // Each entry is passed whole as "Name:Target"; LCID and DWORD_PTR name aliases listed above
    // them.
    static const char *const aliases[] = {"WCHAR:WideChar",
                                          "PWChar:PWideChar",
                                          "LPSTR:PAnsiChar",
                                          "LPCSTR:PAnsiChar",
                                          "LPCTSTR:PAnsiChar",
                                          "LPTSTR:PAnsiChar",
                                          "LPWSTR:PWideChar",
                                          "LPCWSTR:PWideChar",
                                          "DWORD:Types.DWORD",
                                          "BOOL:LongBool",
                                          "PByte:Types.PByte",
                                          "LPDWORD:PDWORD",
                                          "UCHAR:Byte",
                                          "SHORT:Smallint",
                                          "UINT:LongWord",
                                          "ULONG:Cardinal",
                                          "PLongint:System.PLongint",
                                          "PInteger:System.PInteger",
                                          "PLongWord:System.PLongWord",
                                          "PSmallInt:System.PSmallInt",
                                          "PDouble:System.PDouble",
                                          "PShortInt:System.PShortInt",
                                          "LCID:DWORD",
                                          "LANGID:Word",
                                          "THandle:System.THandle",
                                          "INT_PTR:Integer",
                                          "LONG_PTR:Integer",
                                          "UINT_PTR:Cardinal",
                                          "ULONG_PTR:Cardinal",
                                          "DWORD_PTR:ULONG_PTR"};
    // Aliases go into the unnamed unit, as the routines below do.
    for (const char *a : aliases)
        r.addAlias("", a);
}

void RegisterScriptRoutines(Registry &r)
{
    // No caption, information type, OK only; whatever the box returns is dropped.
    r.addRoutine("", "procedure ShowMessage(const Msg: string);",
                 [](HostCall &c) { KvHooks().ScriptMessageBox({}, c.argStr(0), mtInformation, 1u << mbOK); });
    r.addRoutine("", "function Ask(const Caption,Msg: string): Boolean;", [](HostCall &c) {
        c.returnBool(KvHooks().ScriptMessageBox(c.argStr(0), c.argStr(1), mtConfirmation,
                                                (1u << mbYes) | (1u << mbNo)) == mrYes);
    });
    r.addRoutine(
        "", "function MessageBox(const Caption,Msg: string;DlgType: TMsgDlgType;Buttons: TMsgDlgButtons): Integer;",
        [](HostCall &c) {
            // The dialog type goes through as its ordinal and the button set as a bit mask; the
            // box's result is returned unchanged.
            c.returnInt(KvHooks().ScriptMessageBox(c.argStr(0), c.argStr(1), int(c.argInt(2)), ButtonsOf(c.arg(3))));
        });
    r.addRoutine("", "procedure ProcessMessage;", [](HostCall &) { KvHooks().ProcessMessages(); });
    r.addRoutine("", "function Str(st: variant): string;",
                 [](HostCall &c) { c.returnStr(orv::script::valueToText(c.arg(0))); });
    // 0 means not found or an argument out of range, as PosEx in KvScriptText defines it.
    r.addRoutine("", "function PosEx(const SubStr, S: string; Offset: Integer = 1): Integer;",
                 [](HostCall &c) { c.returnInt(PosEx(c.argStr(0), c.argStr(1), c.argInt(2))); });
    r.addRoutine("", "function StrToHex(Const str: string): string;",
                 [](HostCall &c) { c.returnStr(StrToHex(c.argStr(0))); });
    r.addRoutine("",
                 "function SubStrWithTokenOfIndex(const Src: String;const Index: Integer;Token:String = ','): String;",
                 [](HostCall &c) { c.returnStr(SubStrWithTokenOfIndex(c.argStr(0), c.argInt(1), c.argStr(2))); });
    // The DWORD argument is narrowed to 32 bits before the wait.
    r.addRoutine("", "procedure synSleep(const Seconds: DWORD);",
                 [](HostCall &c) { SynSleep(c, uint32_t(c.argInt(0))); });
}

void RegisterDbScriptClasses(Registry &r) { RegisterSqliteOperateUnit(r, &SqliteDataBaseTypeId); }

namespace {
// Read only inside the first KvScriptRegistry call; a routine set later never reaches the registry
// already built.
void (*GInterfaceRegistration)(Registry &) = nullptr;
} // namespace

void SetKvScriptInterfaceRegistration(void (*fn)(Registry &)) { GInterfaceRegistration = fn; }

std::shared_ptr<const Registry> KvScriptRegistry()
{
    // A function-local static is built once, thread-safely under C++ rules; every call shares the
    // same const registry.
    static const std::shared_ptr<const Registry> registry = [] {
        auto r = std::make_shared<Registry>();
        RegisterDacScriptClasses(*r);
        RegisterTypeAliases(*r);
        RegisterScriptRoutines(*r);
        RegisterDbScriptClasses(*r);
        // The interface's part runs after all the program's own parts, and only when one was set.
        if (GInterfaceRegistration)
            GInterfaceRegistration(*r);
        return r;
    }();
    return registry;
}
