object Form2: TForm2
  Caption = '窗口实例二'
  ClientWidth = 640
  ClientHeight = 400
  Position = poScreenCenter
  object DBGridEh1: TDBGridEh
    Align = alClient
  end
end
