#pragma once
// The form classes of scripts (units Forms, Controls, StdCtrls, ExtCtrls, DBGrids, DBGridEh and
// TDataSource in DB), each a real Qt widget, and the loader that fills a script's new form from the
// form file of its unit.
namespace orv::script {
class Registry;
}
class IKvScriptFormLoader;

// Adds the form classes to the process's script library; called before the library is first used.
void RegisterKvScriptForms(orv::script::Registry &r);

// The loader of form files for SetKvScriptFormLoader (one per process).
IKvScriptFormLoader *KvScriptFormsLoader();
