unit CycA;
interface
uses CycB;
implementation
end.
