object Form1: TForm1
  Left = 0
  Top = 0
  Caption = '窗口实例一'
  ClientWidth = 640
  ClientHeight = 400
  Position = poScreenCenter
  object DBGridEh1: TDBGridEh
    Align = alClient
    DataSource = DataSource1
  end
  object DataSource1: TDataSource
    DataSet = UniTable1
  end
  object UniTable1: TDbTable
  end
end
