// placeholder: replaced by the noise generator
