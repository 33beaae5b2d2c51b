object Form1: TForm1
  Left = 192
  Top = -8
  Width = $1F0
  Caption = '窗口'#13#10'二' +
    'more'
  Color = clBtnFace
  Font.Height = -11
  Scale = 1.5e2
  Anchors = [akLeft, akTop]
  // comment
  object DBGridEh1: TDBGridEh [0]
    Align = alClient
    Columns = <
      item
        FieldName = 'ID'
      end
      item [1]
        Title.Caption = #$41
      end>
  end
  object Memo1: TMemo
    Lines.Strings = (
      'a'
      'b')
    Data = {0A0B0C0D}
  end
  inherited Panel1: TPanel
  end
  inline Frame1: TFrame
  end
end
