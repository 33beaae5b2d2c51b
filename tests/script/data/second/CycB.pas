unit CycB;
interface
uses CycA;
implementation
end.
