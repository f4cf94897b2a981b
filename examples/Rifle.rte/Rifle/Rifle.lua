-- Counts the shots of a rifle.
dofile("Rifle.rte/Rifle/Aim.lua")

function Create(self)
	self.Shots = 0
end
