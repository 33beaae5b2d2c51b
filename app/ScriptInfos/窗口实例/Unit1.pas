unit Unit1;
//窗口实例一的窗体单元：一个表格经数据源显示一个数据表
interface

uses
  Forms, DB, DBGridEh, DbAccess;

type
  TForm1 = class(TForm)
    DBGridEh1: TDBGridEh;
    DataSource1: TDataSource;
    UniTable1: TDbTable;
  end;

implementation

{$R *.dfm}

end.
