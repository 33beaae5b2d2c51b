unit Unit2;
//窗口实例二的窗体单元：一个表格，数据组件由脚本自己创建
interface

uses
  Forms, DBGridEh;

type
  TForm2 = class(TForm)
    DBGridEh1: TDBGridEh;
  end;

implementation

{$R *.dfm}

end.
